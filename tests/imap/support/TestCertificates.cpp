#include "support/TestCertificates.h"

#include "support/Processes.h"

namespace nova::test {
namespace {

void make_authority(const std::filesystem::path& folder, const std::string& name, const std::string& subject) {
  run_tool({NOVA_OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", (folder / (name + ".key")).string(), "-out", (folder / (name + ".pem")).string(), "-days", "2",
            "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
            "keyUsage=critical,keyCertSign,cRLSign"},
           folder / "openssl.log");
}

}  // namespace

TestCertificates::TestCertificates() {
  const std::filesystem::path& dir = folder_.path();
  make_authority(dir, "ca", "/CN=Nova Test CA");
  make_authority(dir, "other-ca", "/CN=Some Other CA");
  run_tool({NOVA_OPENSSL, "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", (dir / "server.key").string(), "-out", (dir / "server.csr").string(), "-subj", "/CN=127.0.0.1"},
           dir / "openssl.log");
  write_file(dir / "server.ext",
             "subjectAltName=IP:127.0.0.1\n"
             "basicConstraints=critical,CA:FALSE\n"
             "keyUsage=critical,digitalSignature\n"
             "extendedKeyUsage=serverAuth\n");
  run_tool({NOVA_OPENSSL, "x509", "-req", "-in", (dir / "server.csr").string(), "-CA", (dir / "ca.pem").string(),
            "-CAkey", (dir / "ca.key").string(), "-set_serial", "4242", "-days", "2", "-extfile",
            (dir / "server.ext").string(), "-out", (dir / "server.pem").string()},
           dir / "openssl.log");
  // The Dovecot processes run under other users and read these files.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
}

}  // namespace nova::test
