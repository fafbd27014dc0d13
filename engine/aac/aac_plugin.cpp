extern "C" __attribute__((visibility("default"))) int ondelys_audio_plugin_stub(void) { return 0; }
