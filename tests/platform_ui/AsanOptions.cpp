// The embedded browser's own library deletes some of its objects with the wrong size, a report
// that no suppressions file can name: only that one check is off, and only for these tests.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
