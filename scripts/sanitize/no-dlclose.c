/* Preloaded into the sanitizer runs by scripts/test-sanitize.
 *
 * Mesa unloads its OpenGL driver when the program closes its last window. Blocks the driver still
 * points to from its own globals are then referenced by nothing the leak checker can see, so at
 * exit it reports them as leaks, allocated from an unknown module that no suppression can name.
 * Keeping every library loaded until the process ends keeps those globals, and the blocks they
 * hold, in view. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
