// The probe library's only code; no test calls it.
int KsEmbedProbeUnused() { return 0; }
