#include "netlib/error_texts.h"

#include <iterator>

namespace trovel {
namespace {

// Pairs the id with its text explicitly, so that a row can be added or moved without changing what
// the other ids mean.
struct ErrorEntry {
    uint32_t id;
    const char* text;
};

constexpr ErrorEntry kErrorTexts[] = {
    {1, "Unable to connect to host."},
    {2, "Unable to resolve host name."},
    {3, "Error found when resolving URL."},
    {4, "Unable to retrieve URL"},
    {5, "Error processing header information."},
    {6, "Error manipulating temp file."},
    {7, "Unable to login to FTP server."},
    {8, "Unable to retrieve directory listing."},
    {9, "Unable to retrieve file."},
    {10, "Unable to retrieve selector."},
    {11, "Error translating Gopher menu to HTML."},
    {12, "No protocol specified in URL."},
    {13, "Error parsing URL."},
    {14, "Host name not found in URL."},
    {15, "Error sending Gopher selector."},
    {16, "Unable to start a new transaction.  There is already a transaction in progress."},
    {17, "No news server specified."},
    {18, "No Login ID supplied for FTP login."},
    {19, "No password supplied for FTP login. "},
    {20, "Error with temp file."},
    {21, "Unable to connect to News server."},
    {22, "Unable to get articles for specified news group."},
    {23, "Could not get specified news article."},
    {24, "Unable to complete POST request."},
    {25, "Socket error"},
    {26, "Unable to send on socket"},
    {27, "Unable to receive on socket"},
    {28, "Uable to create Listen socket for FTP"},
    {29, "Uable to bind socket for FTP"},
    {30, "Error resolving service name (getservbyname)."},
    {31, "An error was encountered while sending mail."},
    {33, "Error with accept on listen socket."},
    {34, "Error allocating memory"},
    {35, "A StartupTrovel() call has not yet been successfully performed."},
    {36, "The TrovelStartup() call failed.  "},
    {37, "Unable to make a secure (TLS) connection to host."},
    {38, "Server certificate not trusted: issued by an unknown certificate authority."},
    {39, "Server certificate is for another host name."},
    {40, "Server certificate has expired or is not yet valid."},
    {41, "Server certificate is self-signed."},
    {42, "Server certificate could not be verified."},
    {43,
     "No trusted certificate authorities: the system CA store is missing and no CA file is set."},
    {44, "Unable to read a certificate from the CA file."},
    {45, "The proxy refused to open a tunnel (CONNECT) to host."},
    {50, "The transfer took longer than its time limit."},
    {51, "The document is larger than the limit set for it."},
    {52, "The server sent the document in an encoding that was not asked for."},
    {53, "The connection ended before the end of the document."},
    {54, "The server closed the connection without sending a response."},
    {55, "The server sent a body whose framing is broken."},
    {56, "The document's compressed data is damaged or incomplete."},
    {57, "The request's header lines are no valid header lines, or too long."},
    {58, "The server's reply is too long."},
};

}  // namespace

const char* ErrorText(uint32_t id) {
    for (const ErrorEntry& entry : kErrorTexts) {
        if (entry.id == id) {
            // Points to a string literal, which lives as long as the program; the caller must not
            // free it. Were an id listed twice, the first row would win.
            return entry.text;
        }
    }
    // Reached for 0, for 32 and for ids above 45.
    return "";
}

}  // namespace trovel
