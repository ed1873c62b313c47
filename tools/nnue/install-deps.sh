#!/bin/sh
# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the network's trainer needs, from Debian's packages (as root):
# Python 3 with NumPy and PyTorch, which runs on the CPU. The engine and its
# tests need none of it.
set -e
apt-get update
apt-get install -y --no-install-recommends python3 python3-numpy python3-torch
