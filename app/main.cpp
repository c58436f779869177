// Program entry (placeholder until the windows are in).
int main() { return 0; }
