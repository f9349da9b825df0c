#pragma once
// libcurl, opened on the first URL connection rather than linked into every program.
//
// libcurl brings some two dozen libraries with it (TLS, Kerberos, LDAP, SSH, IDN ...). Linked
// directly, the dynamic loader maps and relocates all of them before main, which costs the player
// more start-up time than anything else before its first frame; most runs never open a connection.
// The connection code calls libcurl through this table instead, filled once from the library.
#include <curl/curl.h>

#include <string>

struct CurlLibrary
{
    CURLcode (*global_init)(long flags);
    CURLM* (*multi_init)();
    CURLMcode (*multi_wakeup)(CURLM* multi);
    CURLMcode (*multi_perform)(CURLM* multi, int* running);
    CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
    CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned extraCount, int timeoutMs, int* ready);
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL* easy);
    CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
    CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...);
    CURLcode (*easy_pause)(CURL* easy, int bitmask);
    const char* (*easy_strerror)(CURLcode code);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
    CURLU* (*url)();
    CURLUcode (*url_set)(CURLU* handle, CURLUPart part, const char* content, unsigned flags);
    CURLUcode (*url_get)(const CURLU* handle, CURLUPart part, char** content, unsigned flags);
    void (*url_cleanup)(CURLU* handle);
    void (*free)(void* pointer);
};

// The library's functions, opened and looked up on the first call (from any thread); null when the
// library or one of its functions is missing, with the reason in `error` (the same text each call).
const CurlLibrary* GetCurlLibrary(std::string* error = nullptr);
