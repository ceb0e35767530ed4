#!/usr/bin/env bash
# Builds the release, installs it into a staging folder with `cmake --install`, makes
# the Debian package with cpack, shows its contents and lintian's view of it, then
# installs it into a clean Debian 12 (debootstrap, kept in build-package/debian12 for
# the next run) and runs it there without a display and on a virtual display.
#   scripts/package.sh            everything
#   scripts/package.sh --no-root  stop after dpkg -c and lintian (no chroot)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-package"
build="$out/build"
chroot_dir="$out/debian12"
"$root/scripts/install-packages.sh"
"$root/scripts/install-package-list.sh" "$root/scripts/package-packages.txt"

echo "== build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERROVAN_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j2

echo "== cmake --install into a staging folder"
rm -rf "$out/stage"
DESTDIR="$out/stage" cmake --install "$build" >/dev/null
(cd "$out/stage" && find . -type f | sort)

echo "== cpack -G DEB"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/ferrovan_*.deb | head -1)
echo "$deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends Suggests
echo "== dpkg -c"
dpkg -c "$deb"
echo "== lintian"
tags=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges' || true)
echo "${tags:-lintian: no tags}"

[ "${1:-}" = "--no-root" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "The chroot needs root: run as root, or with --no-root." >&2
  exit 2
fi

if [ ! -x "$chroot_dir/usr/bin/apt-get" ]; then
  echo "== debootstrap bookworm (minbase)"
  rm -rf "$chroot_dir"
  debootstrap --variant=minbase bookworm "$chroot_dir" http://deb.debian.org/debian >/dev/null
fi
cat >"$chroot_dir/etc/apt/sources.list" <<'SOURCES'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
mount_into() {
  mkdir -p "$chroot_dir$2"
  mount "${@:3}" "$1" "$chroot_dir$2"
  mounted+=("$chroot_dir$2")
}
mount_into proc /proc -t proc
mount_into /dev /dev --bind
in_chroot() { chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== install into the clean Debian 12"
in_chroot dpkg --purge ferrovan >/dev/null 2>&1 || true
cp "$deb" "$chroot_dir/tmp/ferrovan.deb"
in_chroot apt-get update -qq
DEBIAN_FRONTEND=noninteractive in_chroot apt-get install -y -qq --no-install-recommends man-db /tmp/ferrovan.deb \
  >"$out/apt-install.log" 2>&1 || { tail -30 "$out/apt-install.log"; exit 1; }
echo "installed: $(in_chroot dpkg-query -W -f='${Package} ${Version} ${Status}' ferrovan)"

echo "== ferrovan --version"
in_chroot ferrovan --version
echo "== man ferrovan"
in_chroot sh -c 'MANWIDTH=80 man ferrovan 2>/dev/null | head -40'
echo "== the help Help > Content opens: beside the program, in share/ferrovan/help"
in_chroot sh -c 'page="$(dirname "$(command -v ferrovan)")/../share/ferrovan/help/index.html"
  if test -f "$page"; then echo "found $(readlink -f "$page")"; else echo "no help at $page" >&2; exit 1; fi'
echo "== without a display: ferrovan (no parameters)"
set +e
in_chroot ferrovan >"$out/nodisplay.out" 2>&1
echo "exit code $?"
set -e
head -3 "$out/nodisplay.out"
echo "== without a display: a logon that fails"
set +e
in_chroot ferrovan sqlite_database=/nonexistent.sqlite db2_server=X 2>&1 | head -3
echo "exit code ${PIPESTATUS[0]}"
set -e

echo "== with a display: the desktop window"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -noreset -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
mount_into /tmp/.X11-unix /tmp/.X11-unix --bind
chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$display" \
  XDG_RUNTIME_DIR=/tmp ferrovan >"$out/display.out" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 300); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --name "^Ferrovan Logon$" 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$window" ]; then
  echo "window open: $(DISPLAY=$display xdotool getwindowname "$window")"
  DISPLAY=$display import -window root "$out/installed-desktop.png"
  echo "screenshot: $out/installed-desktop.png"
else
  echo "no window opened"; cat "$out/display.out"; kill "$app_pid" 2>/dev/null || true; exit 1
fi
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
echo "== done"
