def main():
    a = [None] * 100000
    for i in range(1, 100001):
        a[i - 1] = i
    total = 0
    for i in range(1, 100001):
        total += a[i - 1]
    print(total)


main()
