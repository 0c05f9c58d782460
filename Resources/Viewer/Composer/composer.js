// The composer editor's page script, read from the program's resources (not copied). A
// placeholder until the composer writes it; it defines nothing.
