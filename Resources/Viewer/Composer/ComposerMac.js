// The composer editor's script, copied into the composer's and the signature editor's assets.
// A placeholder until the composer writes it; it defines nothing.
