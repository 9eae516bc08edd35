#!/bin/sh
# Makes the Documents folder of every user of a test prefix a real folder: Wine
# links it to the Unix home folder, and a test that picks it in the folder browser
# must not reach outside the prefix.
#   real-documents.sh PREFIX
set -eu
prefix=$1
for documents in "$prefix"/drive_c/users/*/Documents; do
    [ -L "$documents" ] || continue
    rm "$documents"
    mkdir "$documents"
done
