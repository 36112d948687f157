def main():
    s = ""
    for _ in range(100000):
        s += "abc"
    print("完成")


main()
