#!/usr/bin/env bash
# Makes the Debian package of this build folder, unpacks it into a scratch root as dpkg would
# install it, and runs what it holds from there: the programs, the window and the Python module
# must start from the unpacked files alone, and the libraries opened by name must be declared.
# Usage: install_package.sh CPACK CPACK_CONFIG [PYTHON MODULE_DIR]
#   MODULE_DIR: where the module lies under the package's /usr (lib/python3/dist-packages)
set -euo pipefail
cpack=$1
config=$2
python=${3:-}
module_dir=${4:-}

if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: dpkg-deb is not installed (Debian: dpkg), so no Debian package can be made here"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Without the libraries the programs link, which dpkg-shlibdeps finds by asking dpkg's database
# about each of them (many seconds); scripts/package makes the whole package.
if ! "$cpack" -G DEB --config "$config" -B "$scratch/out" -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF \
  >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
fi
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# The libraries opened by name, which no tool finds in the programs.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libspng libzip libmatio zlib1g; do
  grep -q "\b$library" <<<"$depends" || fail "the package does not depend on $library"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"

"$bin/orvanel-render" --help >"$scratch/help.txt" || fail "orvanel-render --help failed"
grep -q "INPUT" "$scratch/help.txt" || fail "orvanel-render --help printed no usage"

# A field made and drawn by the unpacked programs; PNG opens libspng by its name.
"$bin/orvanel-field" --size 64x64 --lg 1 0 -o "$scratch/beam.apm" || fail "orvanel-field failed"
"$bin/orvanel-render" "$scratch/beam.apm" --view yuv -o "$scratch/beam.png" ||
  fail "orvanel-render could not draw the unpacked program's field"
[ "$(head -c 4 "$scratch/beam.png" | od -An -c | tr -d ' ')" = "211PNG" ] ||
  fail "orvanel-render wrote no PNG"

if [ -e "$bin/orvanel" ]; then
  QT_QPA_PLATFORM=offscreen "$bin/orvanel" --version >/dev/null || fail "orvanel --version failed"
  for file in share/applications/orvanel.desktop share/mime/packages/orvanel.xml \
    share/icons/hicolor/64x64/apps/orvanel.png; do
    [ -s "$root/usr/$file" ] || fail "the package holds no /usr/$file"
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/orvanel.desktop" ||
      fail "the desktop entry is not valid"
  fi
fi

if [ -n "$python" ]; then
  module="$root/usr/$module_dir"
  PYTHONPATH="$module" PYTHONDONTWRITEBYTECODE=1 "$python" - "$module" <<'PY' ||
import os, sys
import numpy as np
import orvanel
folder = os.path.realpath(sys.argv[1])
if os.path.realpath(os.path.dirname(orvanel.__file__)) != folder:
    sys.exit(f"imported {orvanel.__file__}, not the module in {folder}")
picture = orvanel.render(np.ones((8, 8), complex))
if picture.shape != (8, 8):
    sys.exit(f"orvanel.render gave {picture.shape}")
PY
    fail "the unpacked Python module does not import and render"
  [ -s "$module/orvanel.pyi" ] || fail "the package holds no orvanel.pyi beside the module"
fi
echo "the package installs and runs"
