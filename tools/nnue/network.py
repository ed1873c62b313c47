# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
"""The network's inputs, file form and integer inference, as the engine has them
(engine/strong/nnue.h and nnue.cpp; the layout is in README.md).

    python3 tools/nnue/network.py info NET             the header
    python3 tools/nnue/network.py eval NET [FILE]      the integer score of each FEN line (stdin without FILE)
"""
import struct
import sys

import numpy as np

MAGIC = b"TOLVNNUE"
VERSION = 1
HIDDEN = 256
INPUTS = 768
HEADER = struct.Struct("<8sIIIIIIIIIIQ64s8s")
assert HEADER.size == 128
CRELU, SCRELU = 0, 1
MAX_SCORE = 30000
MAX_PIECES = 32


def king_buckets(name):
    """The bucket of each king square (seen from its own side), by scheme name."""
    if name == "none":
        return np.zeros(64, np.uint8), False
    if name == "mirror4":
        # Mirrored to files a-d: the first two ranks by wing (a-b, c-d), then
        # ranks 3-4 and ranks 5-8.
        m = np.zeros(64, np.uint8)
        for sq in range(64):
            rank, file = sq // 8, sq % 8
            m[sq] = (0 if file < 2 else 1) if rank < 2 else (2 if rank < 4 else 3)
        return m, True
    raise ValueError(f"unknown king bucket scheme {name}")


def features(boards, perspective, bucket_map, mirror):
    """Input indices of each position for one perspective, shape (N, 32), padded with -1.

    boards: (N, 64) piece codes (colour * 8 + type, pawn 1 ... king 6, 0 empty).
    """
    n = len(boards)
    sq = np.arange(64, dtype=np.int64)[None, :]
    color = boards >> 3
    ptype = (boards & 7).astype(np.int64)
    flip = 0 if perspective == 0 else 56
    king_code = 6 + 8 * perspective
    king = np.argmax(boards == king_code, axis=1).astype(np.int64) ^ flip
    m = np.where(mirror & ((king & 7) >= 4), 7, 0)
    bucket = bucket_map[king ^ m].astype(np.int64)
    idx = (bucket[:, None] * INPUTS + np.where(color == perspective, 0, 384) + (ptype - 1) * 64
           + (sq ^ flip ^ m[:, None]))
    idx = np.where(boards != 0, idx, np.iinfo(np.int64).max)
    idx = np.sort(idx, axis=1)[:, :MAX_PIECES]
    return np.where(idx == np.iinfo(np.int64).max, -1, idx).reshape(n, MAX_PIECES)


def output_bucket(piece_count, buckets):
    n = np.clip(piece_count, 2, MAX_PIECES) - 2
    return np.minimum(buckets - 1, n * buckets // MAX_PIECES)


def fnv1a(data):
    """The checksum: 64-bit FNV-1a over the bytes."""
    h = 0xCBF29CE484222325
    for b in bytes(data):
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


class Quantized:
    """The integer network as the file holds it."""

    def __init__(self, ft_w, ft_b, out_w, out_b, activation, bucket_map, mirror, qa, qb, scale, shift):
        self.ft_w = np.asarray(ft_w, np.int16)  # (buckets * 768, H)
        self.ft_b = np.asarray(ft_b, np.int16)  # (H,)
        self.out_w = np.asarray(out_w, np.int16)  # (O, 2H)
        self.out_b = np.asarray(out_b, np.int32)  # (O,)
        self.activation = activation
        self.bucket_map = np.asarray(bucket_map, np.uint8)
        self.mirror = bool(mirror)
        self.qa, self.qb, self.scale, self.shift = int(qa), int(qb), int(scale), int(shift)

    @property
    def input_buckets(self):
        return self.ft_w.shape[0] // INPUTS

    @property
    def output_buckets(self):
        return self.out_w.shape[0]

    def problems(self):
        """Why the engine would refuse this network (its checks on loading), or an empty list."""
        found = []
        if self.activation == SCRELU:
            square = self.qa * self.qa + ((1 << self.shift) >> 1)
            if square > 65535 or (square >> self.shift) > 32767:
                found.append("SCReLU's squares do not fit 16 bits")
            largest = square >> self.shift
        else:
            largest = self.qa
            if self.shift:
                found.append("CReLU takes no shift")
        worst = np.abs(self.ft_b.astype(np.int64)) + MAX_PIECES * np.abs(self.ft_w.astype(np.int64)).max(axis=0)
        if worst.max() > 32767:
            found.append("an accumulator could overflow")
        total = np.abs(self.out_b.astype(np.int64)) + largest * np.abs(self.out_w.astype(np.int64)).sum(axis=1)
        if total.max() > 2**31 - 1:
            found.append("the output sum could overflow")
        return found

    def to_bytes(self):
        payload = (self.ft_w.astype("<i2").tobytes() + self.ft_b.astype("<i2").tobytes()
                   + self.out_w.astype("<i2").tobytes() + self.out_b.astype("<i4").tobytes())
        header = HEADER.pack(MAGIC, VERSION, HIDDEN, self.input_buckets, self.output_buckets, self.activation,
                             1 if self.mirror else 0, self.qa, self.qb, self.scale, self.shift, fnv1a(payload),
                             self.bucket_map.tobytes(), bytes(8))
        return header + payload

    @staticmethod
    def from_bytes(data):
        (magic, version, hidden, ib, ob, act, flags, qa, qb, scale, shift, checksum, bmap, _) = HEADER.unpack_from(data)
        if magic != MAGIC or version != VERSION or hidden != HIDDEN:
            raise ValueError("not a version 1 network file with 256 hidden entries")
        off = HEADER.size
        nf = ib * INPUTS * HIDDEN
        ft_w = np.frombuffer(data, "<i2", nf, off).reshape(ib * INPUTS, HIDDEN)
        off += 2 * nf
        ft_b = np.frombuffer(data, "<i2", HIDDEN, off)
        off += 2 * HIDDEN
        out_w = np.frombuffer(data, "<i2", ob * 2 * HIDDEN, off).reshape(ob, 2 * HIDDEN)
        off += 4 * ob * HIDDEN
        out_b = np.frombuffer(data, "<i4", ob, off)
        if fnv1a(data[HEADER.size:]) != checksum:
            raise ValueError("bad checksum")
        return Quantized(ft_w, ft_b, out_w, out_b, act, np.frombuffer(bmap, np.uint8), flags & 1, qa, qb, scale,
                         shift)

    def evaluate(self, boards, stm):
        """Centipawns for the side to move, exactly as the engine computes them."""
        boards = np.asarray(boards, np.uint8)
        stm = np.asarray(stm, np.int64)
        accs = []
        for p in (0, 1):
            idx = features(boards, p, self.bucket_map, self.mirror)
            rows = np.where(idx[..., None] >= 0, self.ft_w[np.maximum(idx, 0)].astype(np.int64), 0)
            accs.append(self.ft_b.astype(np.int64) + rows.sum(axis=1))
        acc = np.stack(accs, 1)  # (N, 2, H)
        n = np.arange(len(boards))
        us, them = acc[n, stm], acc[n, 1 - stm]
        bucket = output_bucket((boards != 0).sum(axis=1), self.output_buckets)
        w = self.out_w[bucket].astype(np.int64)
        v = np.clip(np.concatenate([us, them], 1), 0, self.qa)
        if self.activation == SCRELU:
            v = (v * v + ((1 << self.shift) >> 1)) >> self.shift
        total = (v * w).sum(axis=1) + self.out_b[bucket]
        num = total * self.scale * (1 << self.shift)
        div = self.qa * self.qb * (self.qa if self.activation == SCRELU else 1)
        cp = np.sign(num) * (np.abs(num) // div)  # truncated toward zero, as C++ divides
        return np.clip(cp, -MAX_SCORE, MAX_SCORE)


PIECES = {"P": 1, "N": 2, "B": 3, "R": 4, "Q": 5, "K": 6}


def board_from_fen(fen):
    board = np.zeros(64, np.uint8)
    fields = fen.split()
    rank, file = 7, 0
    for ch in fields[0]:
        if ch == "/":
            rank, file = rank - 1, 0
        elif ch.isdigit():
            file += int(ch)
        else:
            board[rank * 8 + file] = PIECES[ch.upper()] + (8 if ch.islower() else 0)
            file += 1
    return board, 1 if len(fields) > 1 and fields[1] == "b" else 0


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("info", "eval"):
        print(__doc__, file=sys.stderr)
        return 2
    net = Quantized.from_bytes(open(sys.argv[2], "rb").read())
    if sys.argv[1] == "info":
        print(f"input buckets {net.input_buckets} mirror {net.mirror} output buckets {net.output_buckets} "
              f"activation {'SCReLU' if net.activation == SCRELU else 'CReLU'} QA {net.qa} QB {net.qb} "
              f"scale {net.scale} shift {net.shift}")
        return 0
    lines = open(sys.argv[3]) if len(sys.argv) > 3 else sys.stdin
    fens = [line.split(";")[0].strip() for line in lines if line.strip()]
    boards = [board_from_fen(fen) for fen in fens]
    scores = net.evaluate(np.array([b for b, _ in boards]), [stm for _, stm in boards]) if boards else []
    for fen, score in zip(fens, scores):
        print(f"{int(score)} {fen}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
