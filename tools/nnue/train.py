# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
"""Trains the strong search's network on tolvane-datagen's files and writes it quantised.

    python3 tools/nnue/train.py --data DIR --out NET [options]

See README.md for the recipe and the command that made data/strong.nnue.
"""
import argparse
import glob
import math
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import data as gen  # noqa: E402
import network  # noqa: E402


def load(paths, val_share, limit):
    """All records, and the split: the last val_share of every file (whole games) is held out."""
    train, val = [], []
    for path in paths:
        recs = np.array(gen.read_records(path))
        if len(recs) == 0:
            continue
        starts = gen.game_starts(recs)
        cut_game = np.searchsorted(starts, int(len(recs) * (1 - val_share)))
        cut = starts[min(cut_game, len(starts) - 1)] if val_share > 0 else len(recs)
        train.append(recs[:cut])
        val.append(recs[cut:])
    train = np.concatenate(train)
    val = np.concatenate(val)
    if limit:
        train = train[:limit]
    return train, val


class Net(torch.nn.Module):
    def __init__(self, input_buckets, output_buckets, activation):
        super().__init__()
        self.pad = input_buckets * network.INPUTS
        self.ft = torch.nn.EmbeddingBag(self.pad + 1, network.HIDDEN, mode="sum", padding_idx=self.pad)
        self.ft_bias = torch.nn.Parameter(torch.zeros(network.HIDDEN))
        self.out = torch.nn.Linear(2 * network.HIDDEN, output_buckets)
        self.activation = activation
        with torch.no_grad():
            self.ft.weight.normal_(0, 0.05)
            self.ft.weight[self.pad].zero_()
            self.ft_bias.fill_(0.1)
            self.out.weight.normal_(0, 0.05)
            self.out.bias.zero_()

    def act(self, x):
        x = torch.clamp(x, 0.0, 1.0)
        return x * x if self.activation == network.SCRELU else x

    def forward(self, us, them, bucket):
        a = self.act(self.ft(us) + self.ft_bias)
        b = self.act(self.ft(them) + self.ft_bias)
        y = self.out(torch.cat([a, b], 1))
        return y.gather(1, bucket[:, None])[:, 0]

    def clip(self, ft_limit, out_limit):
        with torch.no_grad():
            self.ft.weight.clamp_(-ft_limit, ft_limit)
            self.ft_bias.clamp_(-ft_limit, ft_limit)
            self.out.weight.clamp_(-out_limit, out_limit)


class Batches:
    """Input tensors of records, decoded as the engine sees them."""

    def __init__(self, bucket_map, mirror, output_buckets, pad):
        self.bucket_map, self.mirror, self.output_buckets, self.pad = bucket_map, mirror, output_buckets, pad

    def tensors(self, recs):
        boards = gen.decode_boards(recs)
        stm = (recs["flags"] & 1).astype(np.int64)
        f = [network.features(boards, p, self.bucket_map, self.mirror) for p in (0, 1)]
        f = [np.where(x < 0, self.pad, x) for x in f]
        black = stm[:, None] == 1
        us = np.where(black, f[1], f[0])
        them = np.where(black, f[0], f[1])
        bucket = network.output_bucket((boards != 0).sum(axis=1), self.output_buckets)
        return (torch.from_numpy(us), torch.from_numpy(them), torch.from_numpy(bucket.astype(np.int64)),
                torch.from_numpy(recs["score"].astype(np.float32)),
                torch.from_numpy(recs["result"].astype(np.float32) / 2))


def results_error(recs, k):
    """The mean squared difference between the results and the winning chances of the search's scores."""
    score = np.clip(recs["score"].astype(np.float64), -3000, 3000)
    return float(np.mean((recs["result"] / 2 - 1 / (1 + np.exp(-score / k))) ** 2))


def fit_scale(recs):
    """The K of 1 / (1 + exp(-score / K)) that best turns the search's scores into results."""
    return float(min(np.arange(50, 600, 5), key=lambda k: results_error(recs, k)))


def loss_of(model, batch, k, share, scale, power):
    us, them, bucket, score, result = batch
    predicted = torch.sigmoid(model(us, them, bucket) * scale / k)
    target = share * torch.sigmoid(score / k) + (1 - share) * result
    return torch.mean(torch.abs(predicted - target) ** power)


def evaluate_loss(model, batches, recs, args, k):
    """The validation loss, and the same loss against the results alone and the search's scores alone."""
    model.eval()
    totals, n = np.zeros(3), 0
    with torch.no_grad():
        for i in range(0, len(recs), args.batch):
            part = recs[i:i + args.batch]
            batch = batches.tensors(part)
            for j, share in enumerate((args.score_share, 0.0, 1.0)):
                totals[j] += loss_of(model, batch, k, share, args.scale, args.power).item() * len(part)
            n += len(part)
    model.train()
    return totals / max(1, n)


def quantise(model, args, bucket_map, mirror):
    qa, qb = args.qa, args.qb
    shift = args.shift if args.activation == network.SCRELU else 0
    ft_w = model.ft.weight.detach().numpy()[:model.pad]
    ft_b = model.ft_bias.detach().numpy()
    out_w = model.out.weight.detach().numpy()
    out_b = model.out.bias.detach().numpy()
    bias_scale = qa * qb * (qa if args.activation == network.SCRELU else 1) / (1 << shift)
    return network.Quantized(
        np.clip(np.round(ft_w * qa), -32767, 32767), np.clip(np.round(ft_b * qa), -32767, 32767),
        np.clip(np.round(out_w * qb), -32767, 32767), np.round(out_b * bias_scale), args.activation, bucket_map,
        mirror, qa, qb, args.scale, shift)


def check_quantised(model, q, batches, recs, args):
    """The integer network against the float one on held-out positions."""
    recs = recs[:20000]
    boards = gen.decode_boards(recs)
    stm = (recs["flags"] & 1).astype(np.int64)
    ints = q.evaluate(boards, stm).astype(np.float64)
    model.eval()
    with torch.no_grad():
        us, them, bucket, _, _ = batches.tensors(recs)
        floats = (model(us, them, bucket) * args.scale).numpy().astype(np.float64)
    model.train()
    diff = np.abs(ints - np.clip(floats, -network.MAX_SCORE, network.MAX_SCORE))
    return diff.mean(), diff.max(), np.corrcoef(ints, recs["score"])[0, 1]


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--data", required=True, nargs="+", help="directories or files of tolvane-datagen")
    p.add_argument("--out", required=True, help="the quantised network to write")
    p.add_argument("--activation", choices=["crelu", "screlu"], default="screlu")
    p.add_argument("--king-buckets", choices=["none", "mirror4"], default="none")
    p.add_argument("--output-buckets", type=int, default=1, choices=range(1, 9))
    p.add_argument("--epochs", type=int, default=10)
    p.add_argument("--batch", type=int, default=16384)
    p.add_argument("--lr", type=float, default=1e-3)
    p.add_argument("--lr-drop", type=float, default=0.3, help="learning rate factor at each drop")
    p.add_argument("--drops", type=int, nargs="*", default=None, help="epochs after which the rate drops")
    p.add_argument("--score-share", type=float, default=0.75, help="weight of the search score in the target")
    p.add_argument("--power", type=float, default=2.0, help="exponent of the loss")
    p.add_argument("--k", type=float, default=0, help="logistic scale of scores (0: fitted to the data)")
    p.add_argument("--scale", type=int, default=400, help="centipawns per unit of the network's output")
    p.add_argument("--qa", type=int, default=255)
    p.add_argument("--qb", type=int, default=1024)
    p.add_argument("--shift", type=int, default=8, help="SCReLU's squares are shifted right by this many bits")
    p.add_argument("--val-share", type=float, default=0.02)
    p.add_argument("--limit", type=int, default=0, help="train on at most this many positions")
    p.add_argument("--resume", help="start from this saved float model (NET.pt of an earlier run)")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--threads", type=int, default=4)
    args = p.parse_args()
    args.activation = network.SCRELU if args.activation == "screlu" else network.CRELU
    if args.drops is None:
        args.drops = [int(args.epochs * 0.6), int(args.epochs * 0.85)]

    torch.manual_seed(args.seed)
    torch.set_num_threads(args.threads)
    rng = np.random.default_rng(args.seed)
    paths = []
    for d in args.data:
        paths += sorted(glob.glob(os.path.join(d, "*.bin"))) if os.path.isdir(d) else [d]
    train, val = load(paths, args.val_share, args.limit)
    k = args.k or fit_scale(train[np.sort(rng.choice(len(train), min(len(train), 1000000), replace=False))])
    print(f"{len(train)} training and {len(val)} held-out positions from {len(paths)} files; K {k:.0f}; "
          f"the search's own scores against the held-out results: {results_error(val, k):.6f}", flush=True)

    bucket_map, mirror = network.king_buckets(args.king_buckets)
    input_buckets = int(bucket_map.max()) + 1
    model = Net(input_buckets, args.output_buckets, args.activation)
    if args.resume:
        model.load_state_dict(torch.load(args.resume))
    batches = Batches(bucket_map, mirror, args.output_buckets, model.pad)
    opt = torch.optim.Adam(model.parameters(), lr=args.lr)
    # The first layer's weights stay small enough for 16-bit sums of 32
    # pieces, the output weights within 16 bits.
    ft_limit = (32767 / args.qa - 1) / 33
    out_limit = 32767 / args.qb
    val_loss = evaluate_loss(model, batches, val, args, k)
    print(f"epoch 0: validation loss {val_loss[0]:.6f} (results {val_loss[1]:.6f}, scores {val_loss[2]:.6f})",
          flush=True)
    for epoch in range(1, args.epochs + 1):
        start = time.time()
        order = rng.permutation(len(train))
        total, seen = 0.0, 0
        steps = math.ceil(len(order) / args.batch)
        for step in range(steps):
            part = train[np.sort(order[step * args.batch:(step + 1) * args.batch])]
            loss = loss_of(model, batches.tensors(part), k, args.score_share, args.scale, args.power)
            opt.zero_grad()
            loss.backward()
            opt.step()
            model.clip(ft_limit, out_limit)
            total += loss.item() * len(part)
            seen += len(part)
            if step % 200 == 199:
                print(f"  epoch {epoch} step {step + 1}/{steps}: training loss {total / seen:.6f} "
                      f"({seen / (time.time() - start):.0f} positions/s)", flush=True)
        val_loss = evaluate_loss(model, batches, val, args, k)
        print(f"epoch {epoch}: training loss {total / seen:.6f} validation loss {val_loss[0]:.6f} "
              f"(results {val_loss[1]:.6f}, scores {val_loss[2]:.6f}) lr {opt.param_groups[0]['lr']:.2e} "
              f"({time.time() - start:.0f} s)", flush=True)
        torch.save(model.state_dict(), args.out + ".pt")
        if epoch in args.drops:
            for g in opt.param_groups:
                g["lr"] *= args.lr_drop

    q = quantise(model, args, bucket_map, mirror)
    if q.problems():
        raise SystemExit("the quantised network would be refused: " + "; ".join(q.problems()))
    with open(args.out, "wb") as f:
        f.write(q.to_bytes())
    mean, worst, corr = check_quantised(model, q, batches, val, args)
    print(f"wrote {args.out}: quantised against float on held-out positions: mean |difference| {mean:.2f} cp, "
          f"largest {worst:.0f} cp; correlation with the search's scores {corr:.3f}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
