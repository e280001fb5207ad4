/*
 * Builds a set of TLS certificates, good and deliberately bad, by running the openssl command in a
 * temporary directory. The first request writes a small CA set-up there, makes two self-signed CAs
 * and has them sign server certificates; later requests get the same set. Signing reads the CA's
 * .pem and .key from that directory, so a CA must exist before anything it signs. A failed command
 * throws with the log of the commands run so far.
 */
#include "tests/support/test_certificates.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// -nodes leaves the keys unencrypted, so neither openssl nor a server loading them needs a
// passphrase.
constexpr char kKeyOptions[] = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
constexpr char kBothNames[] = "subjectAltName=DNS:localhost,IP:127.0.0.1";

// The only configuration the commands read, so that the system's adds no
// extensions. "openssl ca" is what can date a certificate in the past.
constexpr char kConfig[] =
    "[req]\n"
    "distinguished_name = dn\n"
    "[dn]\n"
    "[ca]\n"
    "default_ca = test_ca\n"
    "[test_ca]\n"
    "database = index.txt\n"
    "new_certs_dir = .\n"
    "serial = serial\n"
    "default_md = sha256\n"
    "policy = any_name\n"
    "copy_extensions = copy\n"
    "unique_subject = no\n"
    "[any_name]\n"
    "commonName = supplied\n";

class CertificateMaker {
  public:
    // openssl ca needs its database and serial file to exist beforehand: an empty index and the
    // first serial number.
    CertificateMaker() {
        WriteFile(dir_.file("openssl.cnf"), kConfig);
        WriteFile(dir_.file("index.txt"), "");
        WriteFile(dir_.file("serial"), "01\n");
    }

    std::string file(const std::string& name) const { return dir_.file(name); }

    // A self-signed certificate name.pem with its key name.key.
    ServerCertificate selfSigned(const std::string& name, const std::string& subject,
                                 const std::string& extension) {
        run("openssl req -config openssl.cnf -x509 " + std::string(kKeyOptions) +
            " -days 30 -subj '/CN=" + subject + "'" + extension + " -keyout " + name +
            ".key -out " + name + ".pem");
        return {file(name + ".pem"), file(name + ".key")};
    }

    // A certificate name.pem for names, signed by the CA ca, valid for dates
    // (openssl ca options).
    ServerCertificate signedBy(const std::string& ca, const std::string& name,
                               const std::string& names, const std::string& dates = "-days 30") {
        // The CN is only the file name. The host names travel as a subjectAltName in the request,
        // and copy_extensions in kConfig carries them into the certificate.
        run("openssl req -config openssl.cnf -new " + std::string(kKeyOptions) + " -subj '/CN=" +
            name + "' -addext '" + names + "' -keyout " + name + ".key -out " + name + ".csr");
        run("openssl ca -batch -notext -config openssl.cnf -cert " + ca + ".pem -keyfile " + ca +
            ".key " + dates + " -in " + name + ".csr -out " + name + ".pem");
        return {file(name + ".pem"), file(name + ".key")};
    }

  private:
    void run(const std::string& command) {
        // The cd lets the commands and kConfig use bare file names.
        std::string line = "cd '" + dir_.path() + "' && " + command + " >>openssl.log 2>&1";
        if (std::system(line.c_str()) != 0) {
            throw std::runtime_error("openssl failed: " + command + "\n" +
                                     ReadFile(file("openssl.log")));
        }
    }

    TempDir dir_;
};

TestCertificates MakeCertificates(CertificateMaker& maker) {
    TestCertificates made;
    const std::string caExtension =
        " -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign'";
    made.caFile = maker.selfSigned("ca", "Gatherix Test CA", caExtension).certificate;
    // Its path is not kept in made; signedBy finds the files by name.
    maker.selfSigned("unknown-ca", "Unknown Test CA", caExtension);
    made.valid = maker.signedBy("ca", "valid", kBothNames);
    made.otherName = maker.signedBy("ca", "other-name", "subjectAltName=DNS:other.example");
    // Both ends of the period replace the default -days 30, and both lie in the past.
    made.expired = maker.signedBy("ca", "expired", kBothNames,
                                  "-startdate 20200101000000Z -enddate 20200201000000Z");
    made.selfSigned =
        maker.selfSigned("self-signed", "localhost", " -addext '" + std::string(kBothNames) + "'");
    made.unknownCa = maker.signedBy("unknown-ca", "unknown-ca-signed", kBothNames);
    return made;
}

}  // namespace

const TestCertificates& Certificates() {
    // Declared first, maker outlives certificates and keeps the files until the process exits. If
    // making them throws, the next call tries again with the same maker.
    static CertificateMaker maker;
    static TestCertificates certificates = MakeCertificates(maker);
    return certificates;
}

}  // namespace gtrx::test
