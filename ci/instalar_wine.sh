#!/bin/bash
# Installs what running the Windows builds under Wine needs, on Debian 12
# as root:
#   - wine64 and the 64-bit mingw-w64 compiler, for the 64-bit twin;
#   - wine32, whose i386 programs this kind of machine cannot run by
#     itself: they go through qemu user emulation, registered with
#     binfmt_misc. Bookworm's own qemu (7.2) crashes in wineboot, so
#     qemu-user-static comes from bookworm-backports;
#   - xdotool, to press keys in windows under Xvfb.
# Idempotent: when everything is in place it returns at once. The binfmt
# registration does not survive a reboot, so it is checked every time.
#   ci/instalar_wine.sh
set -euo pipefail

paquetes=(wine64 wine32:i386 g++-mingw-w64-x86-64 xdotool)
qemu_minima=1:8  # the first qemu-i386 that runs wineboot
qemu=/usr/bin/qemu-i386
binfmt=/proc/sys/fs/binfmt_misc
# i386 ELF executables, as binfmt_misc matches them (magic and mask).
elf_i386='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mascara='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

instalado() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

qemu_sirve() {
  local version
  version=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null) &&
    dpkg --compare-versions "$version" ge "$qemu_minima"
}

# The Debian mirror the machine already uses, for the backports suite.
espejo() {
  local url
  url=$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '$2 !~ /security/ {print $2; exit}')
  [[ -n $url ]] || url=$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' \
                           /etc/apt/sources.list 2>/dev/null)
  echo "${url:-http://deb.debian.org/debian}"
}

preparar_apt() {
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  if ! grep -qs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
       /etc/apt/sources.list.d/*.sources; then
    printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: %s\n' \
      "$(espejo)" /usr/share/keyrings/debian-archive-keyring.gpg \
      >/etc/apt/sources.list.d/bookworm-backports.sources
  fi
  apt-get update -q
}

# Registers qemu-i386 for i386 executables; the F flag opens the
# interpreter once, so after an upgrade the old entry must go first.
registrar_binfmt() {
  local renovar=$1
  [[ -e $binfmt/register ]] || mount -t binfmt_misc binfmt_misc "$binfmt"
  if [[ -e $binfmt/qemu-i386 ]]; then
    if ((renovar == 0)) && grep -qx 'enabled' "$binfmt/qemu-i386" &&
       grep -qx "interpreter $qemu" "$binfmt/qemu-i386"; then
      return 0
    fi
    echo -1 >"$binfmt/qemu-i386"
  fi
  printf ':qemu-i386:M::%s:%s:%s:F' "$elf_i386" "$mascara" "$qemu" >"$binfmt/register"
  echo "instalar_wine: qemu-i386 registrado para los ejecutables i386"
}

faltan=()
for p in "${paquetes[@]}"; do
  instalado "$p" || faltan+=("$p")
done
nuevo_qemu=0
qemu_sirve || nuevo_qemu=1

if ((${#faltan[@]} || nuevo_qemu)); then
  if ((EUID != 0)); then
    echo "instalar_wine: faltan ${faltan[*]} qemu-user-static; hace falta root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  preparar_apt
  if ((nuevo_qemu)); then
    echo "instalar_wine: qemu-user-static de bookworm-backports"
    apt-get install -y -q --no-install-recommends -t bookworm-backports qemu-user-static </dev/null
  fi
  if ((${#faltan[@]})); then
    echo "instalar_wine: ${faltan[*]}"
    apt-get install -y -q --no-install-recommends "${faltan[@]}" </dev/null
  fi
fi
if ((EUID == 0)); then
  registrar_binfmt "$nuevo_qemu"
elif [[ ! -e $binfmt/qemu-i386 ]]; then
  echo "instalar_wine: qemu-i386 no esta registrado; hace falta root" >&2
  exit 1
fi
((${#faltan[@]} || nuevo_qemu)) || echo "instalar_wine: todo instalado"
