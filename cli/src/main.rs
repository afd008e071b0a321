fn main() {
    zendal_expand::main()
}
