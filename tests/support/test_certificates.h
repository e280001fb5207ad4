#pragma once

#include <string>

namespace gtrx::test {

// A server's certificate and key, PEM files.
struct ServerCertificate {
    std::string certificate;
    std::string key;
};

// Certificates made at test time with the openssl command, once per process,
// in a directory that lives as long as the process. Every server certificate
// but otherName names both "localhost" and 127.0.0.1.
struct TestCertificates {
    std::string caFile;           // the test CA, which tests trust with SetCAFile
    ServerCertificate valid;      // signed by the test CA
    ServerCertificate otherName;  // signed by the test CA for "other.example" only
    ServerCertificate expired;    // signed by the test CA, valid in January 2020
    ServerCertificate selfSigned;
    ServerCertificate unknownCa;  // signed by a CA that nobody trusts
};

// Throws std::runtime_error when the openssl command fails.
const TestCertificates& Certificates();

}  // namespace gtrx::test
