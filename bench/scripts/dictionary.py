def main():
    d = {}
    for i in range(1, 100001):
        d["k" + str(i)] = i
    total = 0
    for i in range(1, 100001):
        total += d["k" + str(i)]
    print(total)


main()
