const char* s = "vertex } {"; fragment half4 f() { return half4(0); }
/* unterminated