// The one source of the targets that own the shared precompiled headers (SendralBuildSpeed.cmake);
// nothing runs it.
int main() {
    return 0;
}
