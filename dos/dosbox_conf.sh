# The one DOSBox configuration that every script running a DOS program in
# DOSBox 0.74 uses (the tests, the screenshots, the clock's measurements).
# Source it; then
#
#   dosbox_conf FILE MACHINE CYCLES DRIVE_C CAPTURES COMMAND...
#
# writes FILE: DOSBox's `machine` (svga_s3, vgaonly, ega, cga, ...), its
# `cycles` (auto, or "fixed N" for the pace of advert --speed N), the folder
# mounted as drive C:, the folder for DOSBox's captures (Ctrl+F5, Ctrl+Alt+F5;
# "" for none) and the lines that the autoexec runs on C: before `exit`.
# The rest is fixed: the normal core (whose cycles the clock measures), the
# plainest output, 16 MB, every frame drawn, no sound and no joystick.
dosbox_conf() {
    local file=$1 machine=$2 cycles=$3 drive=$4 captures=$5
    shift 5
    {
        echo "[sdl]"
        echo "output=surface"
        echo "[dosbox]"
        echo "machine=$machine"
        echo "memsize=16"
        [ -n "$captures" ] && echo "captures=$captures"
        echo "[render]"
        echo "frameskip=0"
        echo "[cpu]"
        echo "core=normal"
        echo "cputype=auto"
        echo "cycles=$cycles"
        echo "[mixer]"
        echo "nosound=true"
        echo "[speaker]"
        echo "pcspeaker=false"
        echo "[joystick]"
        echo "joysticktype=none"
        echo "[dos]"
        echo "xms=true"
        echo "ems=true"
        echo "[autoexec]"
        echo "mount c \"$drive\""
        echo "c:"
        printf '%s\n' "$@"
        echo "exit"
    } > "$file"
}
