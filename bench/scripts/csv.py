def main():
    csv = ""
    for i in range(1, 10001):
        csv += str(i) + ",名前," + str(i % 7) + "\r\n"
    total = 0
    for line in csv.split("\r\n"):
        if line:
            total += int(line.split(",")[2])
    print(total)


main()
