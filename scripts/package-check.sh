#!/usr/bin/env bash
# Installs the packages scripts/package.sh made into a throw-away root and checks them:
# every library the programs load comes with the packages' dependencies; the server's
# user, folders and key are made, its unit verifies, it starts with the unit's command
# line as its user and serves the packs that come with it; the game runs headless from
# the installed files (alone, then against that server: an autoplayed run, and the
# scanner recognising a card from the installed tracker data); an upgrade refreshes the
# packaged packs but keeps packs made here; purging removes the user and the data.
# Needs root (mount namespace, chroot). The root shares this machine's /usr under an
# overlay (writes are thrown away) and a copy of its dpkg database, so dependencies are
# checked against what this machine has installed; nothing on the machine itself
# changes. Not run by CI.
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
# A server still running keeps the root busy: it is stopped and waited for first.
trap '[ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
      umount -R "$R" && rm -rf --one-file-system "$scratch"' EXIT
mkdir -p $R/usr $R/etc $R/var/lib/dpkg $R/var/log $R/tmp $R/run $R/dev $R/proc $R/root $R/pkgs \
         $scratch/upper $scratch/work
ln -s usr/bin $R/bin; ln -s usr/lib $R/lib; ln -s usr/lib64 $R/lib64; ln -s usr/sbin $R/sbin
chmod 1777 $R/tmp
cp -a /var/lib/dpkg/. $R/var/lib/dpkg/
# /etc/alternatives too: some libraries (e.g. LAPACK's, under OpenCV) are reached only
# through its links.
cp -a /etc/pam.d /etc/security /etc/dpkg /etc/alternatives /etc/ld.so.conf /etc/ld.so.conf.d $R/etc/
for f in passwd group shadow gshadow adduser.conf deluser.conf login.defs nsswitch.conf hosts ld.so.cache; do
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

# Every library an installed program loads belongs to its package or to one that package
# depends on, directly or through others: this root shares the machine's /usr, so that
# a library is found here says nothing about a clean system. (Of alternatives "a | b",
# each one installed counts.)
chroot $R dpkg-query -W -f='${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\n' > $scratch/installed
check_libraries() {  # PACKAGE PROGRAM...
  local pkg=$1; shift
  local libs real
  libs=$(chroot $R ldd "$@" | awk '$2 == "=>" && $3 ~ /^\// {print $3}' | sort -u)
  real=$(chroot $R sh -c 'for l; do readlink -f "$l"; done' sh $libs)
  # Owners by path; with the merged /usr a library is listed under /lib or /usr/lib.
  chroot $R dpkg -S $(for r in $real; do echo $r ${r#/usr}; done) 2>/dev/null | grep -v '^diversion' \
    > $scratch/owners || true
  paste <(echo "$libs") <(echo "$real") | awk -v pkg="$pkg" -F'\t' '
    FILENAME == ARGV[1] {
      installed[$1] = 1; depends[$1] = $3
      n = split($2, p, /, */)
      for (i = 1; i <= n; i++) { sub(/ .*/, "", p[i]); if (p[i] != "") providers[p[i]] = providers[p[i]] " " $1 }
      next
    }
    FILENAME == ARGV[2] {
      split($0, kv, /: /); n = split(kv[1], o, /, */)
      for (i = 1; i <= n; i++) { sub(/:.*/, "", o[i]); owner[kv[2]] = owner[kv[2]] " " o[i] }
      next
    }
    FNR == 1 {  # the closure of pkg, once the other two files are read
      need[pkg] = 1; queue[++tail] = pkg
      for (head = 1; head <= tail; head++) {
        n = split(depends[queue[head]], d, /[,|]/)
        for (i = 1; i <= n; i++) {
          name = d[i]; sub(/^ +/, "", name); sub(/[ (].*/, "", name); sub(/:.*/, "", name)
          if (name == "") continue
          cand = (name in installed ? name : "") providers[name]
          m = split(cand, c, / +/)
          for (j = 1; j <= m; j++) if (c[j] != "" && !(c[j] in need)) { need[c[j]] = 1; queue[++tail] = c[j] }
        }
      }
    }
    {
      lib = $1; r = $2; alt = r; sub(/^\/usr/, "", alt)
      owners = owner[r] owner[alt]; ok = 0
      m = split(owners, c, / +/)
      for (j = 1; j <= m; j++) if (c[j] in need) ok = 1
      if (!ok) { printf "%s needs %s (%s), which its dependencies do not bring\n", pkg, lib,
                 owners == "" ? "no package" : "package" owners > "/dev/stderr"; bad = 1 }
      count++
    }
    END { if (bad) exit 1; printf "%s: its %d libraries come with its dependencies\n", pkg, count }
  ' $scratch/installed $scratch/owners -
}
check_libraries sunbun /usr/bin/sunbun
check_libraries sunbun-server /usr/bin/sunbun-server /usr/bin/sunbun-content

# The game's packs that come with the server are what it serves; the cards' pictures,
# thumbnails and tracker data lie in the game's data folder, where it looks for them.
cmp $R/usr/share/sunbun-server/content/catalogue.json $R/var/lib/sunbun-server/content/catalogue.json
for f in cards.trk card_000.png card_199.png thumbs/card_000.png thumbs/card_199.png; do
  [ -s $R/usr/share/sunbun/cards/$f ] || { echo "the game package has no share/sunbun/cards/$f" >&2; exit 1; }
done

# The installed game with no server: it still finds its texts and sounds.
out=$(chroot --userspec=nobody:nogroup $R env -i HOME=/tmp/nobody PATH=/usr/bin \
      /usr/bin/sunbun --headless --seconds 2 --frame-time 0.02 --data-dir /tmp/nobody/p 2>&1)
echo "$out" | tail -1
if echo "$out" | grep -E "cannot open the sound file|language texts not loaded"; then
  echo "the installed game does not find its data" >&2; exit 1
fi

# A child's account, made with the server's own tool as the server's user.
printf kid-password | chroot --userspec=sunbun-server:sunbun-server $R \
  /usr/bin/sunbun-server account add kid@sunbun.local --data /var/lib/sunbun-server

# The unit as systemd reads it, with its command found in the root.
if command -v systemd-analyze > /dev/null; then
  systemd-analyze --root=$R verify /usr/lib/systemd/system/sunbun-server.service
fi
cmd=$(sed -n 's/^ExecStart=//p' $R/usr/lib/systemd/system/sunbun-server.service |
      sed "s/\$SUNBUN_SERVER_OPTS//; s/127.0.0.1:8080/127.0.0.1:$port/")
chroot --userspec=sunbun-server:sunbun-server $R $cmd &
pid=$!
up=
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/koruma/version.txt" && { up=1; break; }; sleep 0.1; done
echo
[ -n "$up" ] || { echo "the installed server does not answer on port $port" >&2; exit 1; }
curl -sf "http://127.0.0.1:$port/content/catalogue.json" | cmp - $R/usr/share/sunbun-server/content/catalogue.json

# The game as the child plays it, against that server: its key (copied, as the server's
# is readable by the server only), the account, and a camera that shows card 3's picture.
mkdir -p $R/tmp/kid/camera
install -m 600 $R/etc/sunbun-server/api-key $R/tmp/kid/api-key
(umask 077; printf kid-password > $R/tmp/kid/password)
cp $R/usr/share/sunbun/cards/card_003.png $R/tmp/kid/camera/
url=http://127.0.0.1:$port
cat > $R/tmp/kid/config.json <<JSON
{"persistentDir": "/tmp/kid/p", "apiUrl": "$url/koruma/API/", "apiKeyFile": "/tmp/kid/api-key",
 "appVersion": "1.0.0", "contentUrl": "$url/content", "timeUrl": "$url", "identityUrl": "$url",
 "account": "kid@sunbun.local", "passwordFile": "/tmp/kid/password"}
JSON
chroot $R chown -R nobody:nogroup /tmp/kid
game() {
  local log=$1 rc=0; shift
  chroot --userspec=nobody:nogroup $R env -i HOME=/tmp/kid PATH=/usr/bin timeout 300 \
    /usr/bin/sunbun --headless --config /tmp/kid/config.json --log /tmp/kid/$log "$@" 2>/dev/null || rc=$?
  [ $rc = 0 ] || { echo "the installed game ended with exit code $rc (see its $log)" >&2; exit 1; }
}
# Fails naming what the log lacks or the errors it holds.
expect() {
  local name=$1 log=$R/tmp/kid/$1; shift
  for line in "$@"; do
    grep -qE "$line" $log || { echo "the installed game's $name has no \"$line\"" >&2; exit 1; }
  done
  if grep '^\[error\]' $log >&2; then echo "the installed game logged errors in $name" >&2; exit 1; fi
}

# Sign-up, the download of the packs, the menu, one run, its save.
game autoplay.log --autoplay --runs 1 --seed 3 | tee $R/tmp/kid/autoplay.out
grep -q "^autoplay run=1 " $R/tmp/kid/autoplay.out || { echo "the installed game's autoplay made no run" >&2; exit 1; }
expect autoplay.log "DOWNLOADED COMPLETED!" "LOAD DATA COMPLETED" "scene MainMenu" "SPAWN KEY = M_" \
       "SUCCESS UPDATE SAVE FILE ONLINE"
# The scanner reads the installed tracker data and recognises the card's picture.
game scan.log --realtime --seconds 10 --scan 0 --camera /tmp/kid/camera
expect scan.log "LOAD DATA COMPLETED" "DETECTED MARKER NAME = .* with id 3" "SUCCESS UNLOCK MARKER"
grep -m1 "DETECTED MARKER" $R/tmp/kid/scan.log

kill -TERM $pid
wait $pid
echo "server stopped with exit code $?"
pid=

# An upgrade brings the package's new packs in place of those an older one put there,
# but keeps packs made here.
served=$R/var/lib/sunbun-server/content/catalogue.json
echo '{"version": "older package"}' > $served
sha256sum < $served > $R/var/lib/sunbun-server/packaged-catalogue.sha256
chroot $R sh -c 'dpkg -i /pkgs/sunbun-server_*.deb' > /dev/null
cmp $served $R/usr/share/sunbun-server/content/catalogue.json
echo '{"version": "made here"}' > $served
chroot $R sh -c 'dpkg -i /pkgs/sunbun-server_*.deb' 2>&1 | grep "keeps its own packs" && grep -q "made here" $served ||
  { echo "a reinstall of sunbun-server replaced the packs made here" >&2; exit 1; }

chroot $R dpkg --purge sunbun-server sunbun
! chroot $R getent passwd sunbun-server
[ ! -e $R/var/lib/sunbun-server ] && [ ! -e $R/etc/sunbun-server ]
echo "package check passed"
