#!/bin/sh
# configure_fails_without.sh SOURCE FOLDER: copies the source tree SOURCE
# without FOLDER's CMakeLists.txt (FOLDER relative to it, e.g. tests/scanner)
# and expects configuring the copy to fail because of that one file: a test
# folder that lost its list of tests must stop the build, not quietly leave
# its tests out. Configure only, console widgetset only, in a temporary folder.
source=${1:?usage: configure_fails_without.sh SOURCE FOLDER}
folder=${2:?usage: configure_fails_without.sh SOURCE FOLDER}
work=$(mktemp -d "${TMPDIR:-/tmp}/configure.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/source"
for entry in "$source"/* "$source"/.clang-format; do
  case $(basename "$entry") in
  build*) ;; # build folders are no part of the source
  *) [ -e "$entry" ] && cp -R "$entry" "$work/source/" ;;
  esac
done
if [ ! -f "$work/source/$folder/CMakeLists.txt" ]; then
  echo "$folder has no CMakeLists.txt to take away" >&2
  exit 2
fi
rm "$work/source/$folder/CMakeLists.txt"

if cmake -S "$work/source" -B "$work/build" -DBUILD_TESTING=ON -DSNIPWOOD_FLTK=OFF \
  >"$work/output" 2>&1; then
  echo "configuring without $folder/CMakeLists.txt succeeded"
  exit 1
fi
if ! grep -q "$folder" "$work/output"; then
  echo "configuring failed, but not because of $folder:"
  cat "$work/output"
  exit 1
fi
echo "configuring without $folder/CMakeLists.txt fails:"
grep -A2 "CMake Error" "$work/output" | head -n 6
