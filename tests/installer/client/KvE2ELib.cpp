// The library the end-to-end client needs beside it: a client that starts has found it.
extern "C" const char *kv_e2e_greeting()
{
    return "kv-e2e-client ok";
}
