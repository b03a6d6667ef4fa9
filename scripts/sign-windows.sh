#!/usr/bin/env bash
# Signs Windows programs and Windows Installer packages in place with
# osslsigncode: an Authenticode signature over a SHA-256 digest, with an
# RFC 3161 timestamp when a timestamp server is named. The certificate and
# its password come from the environment, never from the repository:
#   SNIPWOOD_SIGN_PFX        a PKCS#12 file with the certificate and its key
#   SNIPWOOD_SIGN_PASSWORD   its password (may be empty)
#   SNIPWOOD_SIGN_TIMESTAMP  the URL of an RFC 3161 timestamp server (optional)
# Without SNIPWOOD_SIGN_PFX the files stay as they are, and one line says
# that this build is unsigned. The build signs the programs as they are
# installed (so the .zip and the .msi hold signed ones), then the packages.
# Usage: scripts/sign-windows.sh FILE...
set -euo pipefail

fail() {
  echo "sign-windows: $*" >&2
  exit 1
}

[ $# -ge 1 ] || {
  echo "usage: $0 FILE..." >&2
  exit 2
}

if [ -z "${SNIPWOOD_SIGN_PFX:-}" ]; then
  names=()
  for file in "$@"; do names+=("$(basename "$file")"); done
  echo "sign-windows: unsigned build (no SNIPWOOD_SIGN_PFX given): ${names[*]} not signed"
  exit 0
fi

command -v osslsigncode >/dev/null || fail "missing osslsigncode: run scripts/install-deps.sh --tests"
[ -r "$SNIPWOOD_SIGN_PFX" ] || fail "cannot read the certificate SNIPWOOD_SIGN_PFX=$SNIPWOOD_SIGN_PFX"

# The password goes through a file of our own, so that no process listing
# shows it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
printf '%s' "${SNIPWOOD_SIGN_PASSWORD:-}" >"$work/password"

timestamp=()
[ -z "${SNIPWOOD_SIGN_TIMESTAMP:-}" ] || timestamp=(-ts "$SNIPWOOD_SIGN_TIMESTAMP")

for file in "$@"; do
  [ -f "$file" ] || fail "no file $file to sign"
  signed="$work/$(basename "$file")"
  if ! osslsigncode sign -pkcs12 "$SNIPWOOD_SIGN_PFX" -readpass "$work/password" -h sha256 \
    -n "Snipwood" -i "https://snipwood.example.org/" "${timestamp[@]}" \
    -in "$file" -out "$signed" >"$work/output" 2>&1; then
    fail "osslsigncode could not sign $file: $(tr '\n' ' ' <"$work/output")"
  fi
  # In place, keeping the file's mode.
  cat "$signed" >"$file"
  rm -f "$signed"
  if [ -n "${SNIPWOOD_SIGN_TIMESTAMP:-}" ]; then
    echo "sign-windows: signed $(basename "$file") (SHA-256, timestamp from $SNIPWOOD_SIGN_TIMESTAMP)"
  else
    echo "sign-windows: signed $(basename "$file") (SHA-256, no timestamp: SNIPWOOD_SIGN_TIMESTAMP not given)"
  fi
done
