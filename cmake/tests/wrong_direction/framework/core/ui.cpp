// Returns the constant 3; it takes no input and keeps no state.
int ui() {
    return 3;
}
