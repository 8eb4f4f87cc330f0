/* Linked into every program and test of the AddressSanitizer build (see
 * CMakeLists.txt): libraries loaded at run time stay loaded until the
 * process ends.
 *
 * The leak check runs after main() returns, once everything has unloaded
 * what it loaded. A system library that allocates once and keeps the block
 * in its own globals (Mesa's GL driver does, under pthread_once, and GLX
 * unloads it when the display closes) would then leave a block that nothing
 * mapped points at, reported as a leak of an unknown module that no
 * suppression can name. Kept loaded, its globals are still there to be
 * scanned, and what they hold is reachable, as it is while it runs. A block
 * of ours that nothing points at is still reported, wherever it was made.
 *
 * The program's own definition comes before every library's in the
 * dynamic linker's search, the sanitizer runtime's interceptor included;
 * it is exported for them (--export-dynamic-symbol). */
int dlclose(void* handle);

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
