# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reader of tolvane-datagen's files (the layout is in README.md).

    python3 tools/nnue/data.py stats FILE...     counts, results, scores
    python3 tools/nnue/data.py fen FILE... [-n N] one line a position: FEN;score;result

Scores and results in the text are for the side to move (result 1, 0.5, 0).
"""
import argparse
import sys

import numpy as np

MAGIC = b"TOLVDATA"
VERSIONS = (1, 2)  # version 1 lacks the flag of a game's first position
FIRST_OF_GAME = 32
HEADER_SIZE = 32
RECORD_SIZE = 32

RECORD = np.dtype([
    ("occupancy", "<u8"),
    ("pieces", "u1", (16,)),
    ("score", "<i2"),
    ("result", "u1"),
    ("flags", "u1"),
    ("ep", "u1"),
    ("fifty", "u1"),
    ("ply", "<u2"),
])
assert RECORD.itemsize == RECORD_SIZE

HEADER = np.dtype([
    ("magic", "S8"),
    ("version", "<u2"),
    ("record_size", "<u2"),
    ("worker", "<u4"),
    ("seed", "<u8"),
    ("nodes", "<u4"),
    ("depth", "<u4"),
])
assert HEADER.itemsize == HEADER_SIZE


def read_header(path):
    with open(path, "rb") as f:
        raw = f.read(HEADER_SIZE)
    if len(raw) < HEADER_SIZE:
        raise ValueError(f"{path}: no header")
    h = np.frombuffer(raw, HEADER)[0]
    if h["magic"] != MAGIC or h["version"] not in VERSIONS or h["record_size"] != RECORD_SIZE:
        raise ValueError(f"{path}: not a data file of version {' or '.join(map(str, VERSIONS))}")
    return h


def read_records(path):
    """The records of one file, as a structured array (a memory map)."""
    read_header(path)
    size = (np.memmap(path, np.uint8, "r").size - HEADER_SIZE) // RECORD_SIZE
    if size == 0:
        return np.zeros(0, RECORD)
    return np.memmap(path, RECORD, "r", offset=HEADER_SIZE, shape=(size,))


def decode_boards(records):
    """The piece codes on the 64 squares (0 empty, colour * 8 + type, pawn 1 ... king 6), shape (N, 64)."""
    occ = records["occupancy"].astype("<u8")
    bits = np.unpackbits(occ.view(np.uint8).reshape(-1, 8), axis=1, bitorder="little").astype(bool)
    nibbles = np.empty((len(records), 32), np.uint8)
    nibbles[:, 0::2] = records["pieces"] & 15
    nibbles[:, 1::2] = records["pieces"] >> 4
    rank = np.cumsum(bits, axis=1) - 1  # index of each occupied square among the occupied ones
    rank = np.clip(rank, 0, 31)
    boards = np.take_along_axis(nibbles, rank, axis=1)
    return np.where(bits, boards, 0).astype(np.uint8)


def game_starts(records):
    """Indices of the records that begin a game: flagged, or (in version 1 files) where the ply does not grow."""
    ply = records["ply"].astype(np.int64)
    starts = (records["flags"] & FIRST_OF_GAME) != 0
    if len(ply):
        starts[0] = True
        starts[1:] |= ply[1:] <= ply[:-1]
    return np.flatnonzero(starts)


PIECE_CHARS = ".PNBRQK..pnbrqk."


def fen(board, flags, ep, fifty, ply):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = int(board[r * 8 + f])
            if p == 0:
                empty += 1
                continue
            if empty:
                row += str(empty)
            empty = 0
            row += PIECE_CHARS[p]
        rows.append(row + (str(empty) if empty else ""))
    castling = "".join(c for bit, c in ((2, "K"), (4, "Q"), (8, "k"), (16, "q")) if flags & bit) or "-"
    eps = "-" if ep >= 64 else "abcdefgh"[ep % 8] + str(ep // 8 + 1)
    side = "b" if flags & 1 else "w"
    return f"{'/'.join(rows)} {side} {castling} {eps} {fifty} {ply // 2 + 1}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["stats", "fen"])
    parser.add_argument("files", nargs="+")
    parser.add_argument("-n", type=int, default=0, help="at most this many positions a file (fen)")
    args = parser.parse_args()
    total, games = 0, 0
    results = np.zeros(3, np.int64)
    for path in args.files:
        recs = read_records(path)
        if args.command == "fen":
            recs = recs[: args.n] if args.n else recs
            boards = decode_boards(recs)
            for b, r in zip(boards, recs):
                text = fen(b, int(r["flags"]), int(r["ep"]), int(r["fifty"]), int(r["ply"]))
                print(f"{text};{int(r['score'])};{int(r['result']) / 2:g}")
            continue
        h = read_header(path)
        n_games = len(game_starts(recs))
        total += len(recs)
        games += n_games
        results += np.bincount(recs["result"], minlength=3)[:3]
        scores = np.abs(recs["score"].astype(np.int64))
        print(f"{path}: worker {h['worker']} seed {h['seed']} nodes {h['nodes']} depth {h['depth']}: "
              f"{len(recs)} positions, {n_games} games, mean |score| {scores.mean() if len(recs) else 0:.0f}")
    if args.command == "stats":
        share = results / max(1, results.sum())
        print(f"total: {total} positions, {games} games; results for the side to move: "
              f"loss {share[0]:.3f} draw {share[1]:.3f} win {share[2]:.3f}")


if __name__ == "__main__":
    sys.exit(main())
