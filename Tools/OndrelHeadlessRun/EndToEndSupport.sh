# The checks the player's end-to-end scripts share. Source it after defining `allowed_line`
# (the lines a good run may print) and setting `failures=0`.

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Every line of the file is one allowed_line accepts.
expect_clean() { # file
    local line bad=0
    while IFS= read -r line; do
        if ! allowed_line "$line"; then
            [ "$bad" -eq 0 ] && fail "$(basename "$1"): a line no good run prints"
            echo "    $line"
            bad=1
        fi
    done <"$1"
}

# Lines holding each text, in this order.
expect_in_order() { # file, texts...
    expect_in_order_matching -nF "$@"
}

# Whole lines equal to each text, in this order.
expect_lines_in_order() { # file, lines...
    expect_in_order_matching -nxF "$@"
}

expect_in_order_matching() { # grep flags, file, texts...
    local flags="$1" file="$2"
    shift 2
    local at=0
    for text in "$@"; do
        local found
        found=$(grep "$flags" -- "$text" "$file" | cut -d: -f1 | awk -v at="$at" '$1 > at {print; exit}')
        if [ -z "$found" ]; then
            fail "$(basename "$file"): \"$text\" missing or out of order"
            return
        fi
        at="$found"
    done
}
