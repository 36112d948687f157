import os


def main():
    with open(os.environ["BENCH_FILE"], encoding="ascii") as f:
        text = f.read()
    counts = {}
    words = 0
    for word in text.split():
        words += 1
        counts[word] = counts.get(word, 0) + 1
    print(f"{words} {counts.get('the', 0)}")


main()
