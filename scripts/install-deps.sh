#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test. Idempotent: packages
# already present are not fetched again. Runs as root, or through sudo.
#
#     scripts/install-deps.sh [--fuzz]
#
# --fuzz adds what the fuzz targets need (make fuzz): clang and its libFuzzer runtime.
set -euo pipefail

PACKAGES=(
    # build and tests; clang-format for the test run's format check
    build-essential cmake ninja-build pkg-config git clang-format
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # libraries; qt6-base-dev brings QtWidgets and the offscreen platform that the window tests
    # run on, and the pictures they take need a font
    qt6-base-dev qt6-base-dev-tools fonts-dejavu-core
    # registry hives
    libsqlite3-dev
    # databases: the ODBC driver manager, the SQLite and PostgreSQL drivers, and the PostgreSQL
    # server that the tests start a throwaway cluster of
    unixodbc unixodbc-dev libsqliteodbc odbc-postgresql postgresql
    # the benchmark of adding rows compares against PostgreSQL's COPY through libpq
    libpq-dev
    # TLS for the mailer (STARTTLS) and the protected values (libcrypto); the speech engine and
    # its voices
    libssl-dev libespeak-ng-dev espeak-ng-data
    # stored system-audit results are deflated with zlib
    zlib1g-dev
    # the web-report upload speaks FTP through libcurl; its tests run a loopback FTP server
    # (pyftpdlib on the system's Python, with pyOpenSSL for its TLS)
    libcurl4-openssl-dev python3-pyftpdlib python3-openssl
    # tests run under a locale whose decimal separator is a comma
    locales
    # saved rich-text files are checked as users open them: read back by LibreOffice (headless)
    # and recognised by file(1); digests are checked against the openssl command
    libreoffice-writer-nogui file openssl
    # system-audit report pages are checked as a browser shows them: headless Chromium
    chromium
    # the console runs without a desktop under xvfb-run (README); the system-audit display shows
    # its pages in an embedded browser, whose tests run under xvfb-run too
    xvfb xauth qt6-webengine-dev
    # what a screen reader hears is tested as its desktop runs the console: a D-Bus session of its
    # own with the accessibility bus (at-spi-bus-launcher)
    dbus at-spi2-core
    # the user guide's PDF is read back as a viewer shows it: its text (pdftotext), its pictures
    # (pdfimages) and its pages as pictures (pdftoppm)
    poppler-utils
)

case "${1:-}" in
    "") ;;
    --fuzz)
        # libFuzzer and the sanitizer runtimes of Debian's default clang
        PACKAGES+=(clang libclang-rt-dev)
        ;;
    *)
        echo "usage: $0 [--fuzz]" >&2
        exit 2
        ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales the tests switch to.
for wanted in de_DE.UTF-8 en_US.UTF-8; do
    short=$(echo "$wanted" | sed 's/UTF-8/utf8/')
    if ! locale -a 2>/dev/null | grep -qx "$short"; then
        $SUDO sed -i "s/^# *\(${wanted} UTF-8\)/\1/" /etc/locale.gen
        grep -qx "${wanted} UTF-8" /etc/locale.gen || echo "${wanted} UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
        $SUDO locale-gen >/dev/null
    fi
done
