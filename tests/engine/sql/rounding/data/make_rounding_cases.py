#!/usr/bin/env python3
"""Writes rounding-cases.txt: decimal values of up to 15 significant digits, rounded
by Python's decimal module in the nine rounding modes of QDBDecimalRounding.

Each line: the value, the digit count, then the nine results (modes 1 to 9) as text
with that many decimals (none for negative counts); or "same" where the scaled value
reaches 1e15, from where the value comes back bit for bit. Run it from this folder;
the output is fixed by the seed."""

import random
from decimal import Decimal, getcontext, ROUND_HALF_EVEN, ROUND_HALF_UP, ROUND_HALF_DOWN, \
    ROUND_FLOOR, ROUND_CEILING, ROUND_DOWN, ROUND_UP

getcontext().prec = 60


def toward(value, positive_tie):
    # Ties toward positive: away from zero above zero, toward zero below.
    if (value >= 0) == positive_tie:
        return ROUND_HALF_UP
    return ROUND_HALF_DOWN


def modes(value):
    return [ROUND_HALF_EVEN, toward(value, True), toward(value, False), ROUND_HALF_DOWN,
            ROUND_HALF_UP, ROUND_FLOOR, ROUND_CEILING, ROUND_DOWN, ROUND_UP]


def rounded(value, digits, mode):
    result = value.quantize(Decimal(1).scaleb(-digits), rounding=mode)
    text = format(result, 'f')
    if digits < 0:
        text = format(result.quantize(Decimal(1)), 'f')
    if result == 0:
        text = text.lstrip('-')
    return text


def make_value(rng, digits):
    significant = rng.randint(1, 15)
    # Where the last significant digit lies relative to the rounding digit.
    last = -digits + rng.randint(-3, 3) - 1
    mantissa = rng.randrange(10 ** (significant - 1), 10 ** significant)
    kind = rng.random()
    if kind < 0.4 and significant >= 2:
        # A tie at the rounding digit, or one of its neighbours.
        mantissa = mantissa - mantissa % 10 + 5 + rng.choice([0, 0, -1, 1])
        last = -digits - 1
    value = Decimal(mantissa).scaleb(last)
    return -value if rng.random() < 0.5 else value


def main():
    rng = random.Random(4134)
    lines = []
    while len(lines) < 1500:
        digits = rng.randint(-10, 15)
        value = make_value(rng, digits)
        if value == 0 or len(value.as_tuple().digits) > 15:
            continue
        scaled = abs(value).scaleb(digits)
        if scaled > Decimal('1e17'):
            continue
        text = format(value.normalize(), 'E')
        if scaled >= Decimal('1e15'):
            lines.append(f'{text} {digits} same')
        else:
            lines.append(f'{text} {digits} ' + ' '.join(rounded(value, digits, m) for m in modes(value)))
    with open('rounding-cases.txt', 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
