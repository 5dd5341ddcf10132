// Keeps the program library non-empty while its folders fill up.
namespace kelm { int AppAnchor() { return 0; } }
