#!/usr/bin/env bash
# scripts/setup and its web hook on machines they must not trip over: a
# user who is not root and has no sudo gets one line saying what to run as
# root, and the hook updates the package lists before it installs npm.
# Each case runs a copy of scripts/ in a scratch tree, with a PATH of only
# the tools the scripts use (no sudo, no npm) plus the case's stand-ins.
set -uo pipefail
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
failures=0

fail() {
    echo "FAIL: $case_name: $*" >&2
    failures=$((failures + 1))
}

# A tree with the real scripts, the given package list and the web tests'
# lock file; a bin folder with the tools.
make_tree() {
    local tree="$scratch/$1"
    mkdir -p "$tree/tests/web" "$tree/bin"
    cp -r "$source_root/scripts" "$tree/"
    printf '%s\n' "${@:2}" > "$tree/scripts/debian-packages.txt"
    cp "$source_root/tests/web/package-lock.json" "$tree/tests/web/"
    for tool in bash env dirname grep dpkg-query id cmp cp cat chmod mkdir; do
        ln -s "$(command -v "$tool")" "$tree/bin/$tool"
    done
    chmod -R a+rwX "$tree"
    echo "$tree"
}

# Runs the command in the tree as a user who is not root (nobody, when this
# runs as root), with only the tree's bin on PATH.
as_user() {
    local tree="$1"
    shift
    if [ "$(id -u)" -eq 0 ]; then
        (cd "$tree" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env -i PATH="$tree/bin" HOME="$tree" "$@")
    else
        (cd "$tree" && env -i PATH="$tree/bin" HOME="$tree" "$@")
    fi
}

check_one_line() {
    local err="$1" expected="$2"
    [ "$(printf '%s' "$err" | grep -c '')" -eq 1 ] || fail "not one line: $err"
    [ "$err" = "$expected" ] || fail "said: $err; expected: $expected"
}

# --- no sudo: one line, status 1, nothing installed ---
absent=advert-test-package-that-is-not-installed
cases=(
    "a Debian package missing|bash $absent|scripts/setup|setup: root is needed and there is no sudo; as root, run: apt-get update && apt-get install -y -qq --no-install-recommends $absent"
    "npm missing|bash|scripts/setup|setup: root is needed and there is no sudo; as root, run: apt-get update && apt-get install -y --no-install-recommends npm"
    "npm missing, the hook alone|bash|scripts/setup.d/web.sh|setup: root is needed and there is no sudo; as root, run: apt-get update && apt-get install -y --no-install-recommends npm"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r case_name packages script expected <<< "$entry"
    # shellcheck disable=SC2086
    tree="$(make_tree "case$RANDOM" $packages)"
    err="$(as_user "$tree" bash "$script" 2>&1 >"$tree/out")"
    status=$?
    [ "$status" -eq 1 ] || fail "status $status"
    check_one_line "$err" "$expected"
    [ ! -s "$tree/out" ] || fail "printed: $(cat "$tree/out")"
done

# --- npm missing, with root: the package lists are updated first ---
case_name="npm installed after apt-get update"
tree="$(make_tree hook bash)"
cat > "$tree/bin/sudo" <<'STAND_IN'
#!/bin/bash
exec "$@"
STAND_IN
cat > "$tree/bin/apt-get" <<'STAND_IN'
#!/bin/bash
# Logs its call; installing npm puts a stand-in npm beside it.
echo "apt-get $*" >> "$(dirname "$0")/../calls"
if [ "$1" = install ] && [ "${*: -1}" = npm ]; then
    printf '#!/bin/bash\necho "npm $*" >> "%s/../calls"\nmkdir -p node_modules\n' \
        "$(dirname "$0")" > "$(dirname "$0")/npm"
    chmod +x "$(dirname "$0")/npm"
fi
STAND_IN
chmod +x "$tree/bin/sudo" "$tree/bin/apt-get"
chmod -R a+rwX "$tree"
if ! as_user "$tree" bash scripts/setup.d/web.sh > "$tree/out" 2>&1; then
    fail "status $?: $(cat "$tree/out")"
fi
expected="apt-get update -qq
apt-get install -y -qq --no-install-recommends npm
npm ci --no-audit --no-fund --loglevel=error"
calls="$(cat "$tree/calls" 2>/dev/null)"
[ "$calls" = "$expected" ] || fail "calls: $calls"
# Run again with the modules in place: nothing more is installed.
as_user "$tree" bash scripts/setup.d/web.sh > "$tree/out" 2>&1 || fail "second run: $(cat "$tree/out")"
[ "$(cat "$tree/calls")" = "$expected" ] || fail "second run called: $(cat "$tree/calls")"

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "setup: all cases passed"
