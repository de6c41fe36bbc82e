# Sourced by scripts/setup and its hooks: as_root COMMAND... runs a command
# as root, directly or through sudo. Without either it says in one line what
# to run as root instead (ADVERT_AS_ROOT_INSTEAD, or the command itself) and
# ends the set-up with status 1.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "setup: root is needed and there is no sudo; as root, run: ${ADVERT_AS_ROOT_INSTEAD:-$*}" >&2
        exit 1
    fi
}
