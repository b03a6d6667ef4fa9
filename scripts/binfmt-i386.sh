# shellcheck shell=bash
# Sourced by can-run-i386.sh and install-deps.sh: the tiny 32-bit x86
# program that tells whether this machine executes such code, and the
# binfmt_misc handlers that hand such programs to an emulator. A handler for
# i386 ELF that binfmt_misc holds enabled takes precedence over the kernel's
# own loader, so a program that runs while one is there runs emulated.
#
# binfmt_misc_folder is where binfmt_misc is (or is to be) mounted;
# SNIPWOOD_BINFMT_MISC names another folder, for the scripts' own tests.
binfmt_misc_folder=${SNIPWOOD_BINFMT_MISC:-/proc/sys/fs/binfmt_misc}

# The probe, 96 bytes: ELF header (52 bytes), one loadable read+execute
# segment (32 bytes), and the code: mov eax, 1 (exit); mov ebx, 42; int 0x80.
# A static i386 program that exits with 42 through the 32-bit system call
# gate; needs no 32-bit library, so it answers the same before and after the
# 32-bit packages are installed.
i386_probe_bytes=(
  7f 45 4c 46 01 01 01 00 00 00 00 00 00 00 00 00 02 00 03 00 01 00 00 00
  54 80 04 08 34 00 00 00 00 00 00 00 00 00 00 00 34 00 20 00 01 00 00 00
  00 00 00 00 01 00 00 00 00 00 00 00 00 80 04 08 00 80 04 08 60 00 00 00
  60 00 00 00 05 00 00 00 00 10 00 00 b8 01 00 00 00 bb 2a 00 00 00 cd 80
)

# The handler line that install-deps.sh registers: Debian's own for
# qemu-i386 (its magic and mask take every i386 ELF executable or shared
# object, whatever its ABI version), with the emulator given. The flags: the
# interpreter opened once, at registration (F), so that it serves in every
# mount namespace; the program's argv[0] kept (P); the program handed over
# open (O), so that one that may be run but not read still runs.
i386_handler_line() {
  local interpreter=$1
  printf ':qemu-i386:M::%s:%s:%s:OPF' \
    '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' \
    '\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' \
    "$interpreter"
}

write_i386_probe() {
  local escaped=""
  local byte
  for byte in "${i386_probe_bytes[@]}"; do
    escaped+="\\x$byte"
  done
  printf '%b' "$escaped" >"$1"
  chmod +x "$1"
}

# Whether the handler in the file $1 takes the probe: its magic, masked,
# matches the probe's bytes at its offset. Handlers by file name extension
# never do, the probe having none.
handler_takes_i386() {
  local magic="" mask="" offset=0 key value
  while read -r key value; do
    case $key in
    magic) magic=$value ;;
    mask) mask=$value ;;
    offset) offset=$value ;;
    esac
  done <"$1"
  [ -n "$magic" ] || return 1
  local count=$((${#magic} / 2)) i want keep
  [ $((offset + count)) -le ${#i386_probe_bytes[@]} ] || return 1
  for ((i = 0; i < count; i++)); do
    want=$((16#${magic:2*i:2}))
    keep=255
    [ -z "$mask" ] || keep=$((16#${mask:2*i:2}))
    [ $((16#${i386_probe_bytes[offset + i]} & keep)) = $((want & keep)) ] || return 1
  done
}

# Names the first registered handler that takes the probe, on one line:
# its name, "enabled" or "disabled", and its interpreter; fails when
# binfmt_misc is not mounted or holds none.
find_i386_handler() {
  local entry state interpreter
  [ -e "$binfmt_misc_folder/register" ] || return 1
  for entry in "$binfmt_misc_folder"/*; do
    case ${entry##*/} in register | status) continue ;; esac
    [ -f "$entry" ] || continue
    handler_takes_i386 "$entry" || continue
    state=$(head -n 1 "$entry")
    interpreter=$(awk '$1 == "interpreter" { print $2 }' "$entry")
    echo "${entry##*/} $state $interpreter"
    return 0
  done
  return 1
}

# Whether binfmt_misc as a whole hands programs to its handlers.
binfmt_misc_enabled() {
  [ "$(cat "$binfmt_misc_folder/status" 2>/dev/null)" = enabled ]
}
