#!/usr/bin/env bash
# The real tovrex-cli copies inside a minimal chroot made of bind mounts (the
# system folders and the build), where the system's mount table has no entry
# that covers the output folder: the free space must come from the folder
# itself, and the picture must be written. The output-folder window's tests
# run there too (offscreen): its drive list and free space must work without
# the mount table.
#   chroot_copy_test.sh TOVREX_CLI CAMERA_EMULATOR BUILD_FOLDER [UI_TESTS]
set -uo pipefail
cli=$1 emulator=$2 build=$3 ui_tests=${4:-}
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "a chroot and bind mounts need root"
command -v unshare >/dev/null || skip "unshare is missing"
unshare --mount --propagation private true 2>/dev/null || skip "no mount namespace here"

work=$(mktemp -d)
emulator_pid=""
cleanup() {
  [ -n "$emulator_pid" ] && kill "$emulator_pid" 2>/dev/null
  # The mounts lived in the namespace of the unshared shell only.
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/emulator-out"
"$emulator" --pictures 2 --picture-size 6000 >"$work/emulator-out" &
emulator_pid=$!
read -r word device <"$work/emulator-out" || true
[ "${word:-}" = DEVICE ] || { echo "FAIL: the camera emulator did not start"; exit 1; }

root=$work/root
mkdir -p "$root/out" "$root/tmp" "$root/proc"
chmod 1777 "$root/tmp"
unshare --mount --propagation private bash -s -- "$root" "$build" "$cli" "$device" "$ui_tests" \
  >"$work/out" 2>"$work/err" <<'INNER'
set -euo pipefail
root=$1 build=$2 cli=$3 device=$4 ui_tests=$5
for folder in usr etc dev; do
  mkdir -p "$root/$folder"
  mount --rbind "/$folder" "$root/$folder"
done
# Merged /usr systems link the old top folders into it; others have them.
for folder in bin sbin lib lib32 lib64 libx32; do
  if [ -L "/$folder" ]; then
    ln -s "$(readlink "/$folder")" "$root/$folder"
  elif [ -d "/$folder" ]; then
    mkdir -p "$root/$folder" && mount --rbind "/$folder" "$root/$folder"
  fi
done
mkdir -p "$root$build"
mount --bind "$build" "$root$build"
mount -t proc proc "$root/proc"
if chroot "$root" /bin/sh -c 'cut -d" " -f2 /proc/self/mounts' | grep -qx /; then
  echo "NOTE: the mount table covers / inside the chroot"
fi
chroot "$root" "$cli" copy --device "$device" --speed 38400 --all --out /out
if [ -n "$ui_tests" ]; then
  chroot "$root" env QT_QPA_PLATFORM=offscreen HOME=/tmp XDG_RUNTIME_DIR=/tmp \
    "$ui_tests" --gtest_filter='FolderWindow*:DriveOfPath*:FolderFreeSpace*' >&2
fi
INNER
status=$?
echo "--- standard output"; cat "$work/out"
echo "--- standard error"; cat "$work/err"
if [ "$status" -ne 0 ]; then
  echo "FAIL: tovrex-cli copy exited with $status"
  exit 1
fi
pictures=$(find "$root/out" -maxdepth 1 -name '*.jpg' -size 6000c | wc -l)
if [ "$pictures" -ne 2 ]; then
  echo "FAIL: $pictures of 2 pictures written"
  ls -l "$root/out"
  exit 1
fi
if grep -q "not enough free space" "$work/out" "$work/err"; then
  echo "FAIL: a picture was skipped for space"
  exit 1
fi
echo "PASS: both pictures written inside the chroot"
