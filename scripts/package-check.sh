#!/usr/bin/env bash
# Installs the packages scripts/package.sh made into a throw-away root and checks them:
# the server's user, folders and key are made, the server starts with its unit's command
# line as its user and stops on SIGTERM, the game runs headless from the installed
# files, and purging removes the user and the data. Needs root (mount namespace,
# chroot). The root shares this machine's /usr under an overlay (writes are thrown
# away) and a copy of its dpkg database, so dependencies are checked against what this
# machine has installed; nothing on the machine itself changes. Not run by CI.
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  exec unshare -m --propagation private "$0" --inside
fi
root=$(cd "$(dirname "$0")/.." && pwd)
pkgs=${PKG_DIR:-$root/build-package/packages}
port=${PORT:-18432}
scratch=$(mktemp -d /tmp/sunbun-package-check-XXXXXX)
R=$scratch/root
# The root is a tmpfs of its own: one recursive unmount takes it and everything mounted
# in it away, and the scratch folder is removed only when that worked (never through a
# mount that is still there).
mkdir -p $R
mount -t tmpfs sunbun-package-check $R
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; umount -R "$R" && rm -rf --one-file-system "$scratch"' EXIT
mkdir -p $R/usr $R/etc $R/var/lib/dpkg $R/var/log $R/tmp $R/run $R/dev $R/proc $R/root $R/pkgs \
         $scratch/upper $scratch/work
ln -s usr/bin $R/bin; ln -s usr/lib $R/lib; ln -s usr/lib64 $R/lib64; ln -s usr/sbin $R/sbin
chmod 1777 $R/tmp
cp -a /var/lib/dpkg/. $R/var/lib/dpkg/
cp -a /etc/pam.d /etc/security /etc/dpkg $R/etc/
for f in passwd group shadow gshadow adduser.conf deluser.conf login.defs nsswitch.conf hosts; do
  [ -e /etc/$f ] && cp -a /etc/$f $R/etc/
done
mount -t overlay overlay -o lowerdir=/usr,upperdir=$scratch/upper,workdir=$scratch/work $R/usr
# Device nodes of its own, not the machine's /dev.
mknod -m 666 $R/dev/null c 1 3; mknod -m 666 $R/dev/zero c 1 5
mknod -m 666 $R/dev/random c 1 8; mknod -m 666 $R/dev/urandom c 1 9
mount -t proc proc $R/proc
cp "$pkgs"/sunbun_*.deb "$pkgs"/sunbun-server_*.deb $R/pkgs/

chroot $R sh -c 'dpkg -i /pkgs/sunbun_*.deb /pkgs/sunbun-server_*.deb'
chroot $R getent passwd sunbun-server
# The key and the data folder belong to the server's user.
chroot --userspec=sunbun-server:sunbun-server $R sh -c \
  'test -O /etc/sunbun-server/api-key -a -O /var/lib/sunbun-server -a -w /var/lib/sunbun-server/content'
[ "$(stat -c %a $R/etc/sunbun-server/api-key)" = 600 ]

cmd=$(sed -n 's/^ExecStart=//p' $R/usr/lib/systemd/system/sunbun-server.service |
      sed "s/\$SUNBUN_SERVER_OPTS//; s/127.0.0.1:8080/127.0.0.1:$port/")
chroot --userspec=sunbun-server:sunbun-server $R $cmd &
pid=$!
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/koruma/version.txt" && break; sleep 0.1; done
echo
kill -TERM $pid
wait $pid
echo "server stopped with exit code $?"
pid=

out=$(chroot --userspec=nobody:nogroup $R env -i HOME=/tmp/kid PATH=/usr/bin \
      /usr/bin/sunbun --headless --seconds 2 --frame-time 0.02 --data-dir /tmp/kid/p 2>&1)
echo "$out" | tail -1
if echo "$out" | grep -E "cannot open the sound file|language texts not loaded"; then
  echo "the installed game does not find its data" >&2; exit 1
fi

chroot $R dpkg --purge sunbun-server sunbun
! chroot $R getent passwd sunbun-server
[ ! -e $R/var/lib/sunbun-server ] && [ ! -e $R/etc/sunbun-server ]
echo "package check passed"
