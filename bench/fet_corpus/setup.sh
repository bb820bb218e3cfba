#!/bin/sh
# Installs FET's own example schools (Debian package fet-data) for the fet_corpus benchmark, and
# FET itself (package fet), whose command-line generator fet-cl judges our timetables in
# `fet_corpus --fet-check`. Both are benchmark tools only, never needed by the program or a test.
# The files stay where the package puts them; nothing of them is copied into the project.
set -e
if dpkg -s fet-data >/dev/null 2>&1 && dpkg -s fet >/dev/null 2>&1; then exit 0; fi
if [ "$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi
$SUDO apt-get install -y --no-install-recommends fet-data fet
