// The NNTP client: group overviews in pages of at most 51 articles and single
// articles from the news server, both turned into HTML pages. The connection
// stays open between news requests.
#pragma once

#include "netlib/trovel32.h"

namespace trovel {

class Session;

// The overview page of the current group (session.news.group), newest
// articles first. 1 on success, also when the server refuses the overview
// (the page then lists nothing); 0 with error 17 (no news server), 21
// (connect or greeting) or 22 (GROUP or XOVER, or after 20 a page that
// cannot replace the received overview, which then stays in resultFile).
int NewsGroupOverview(Session& session, FetchRecord& record);

// The overview page of the 50 articles before or after the range shown last.
int NewsPreviousRange(Session& session, FetchRecord& record);
int NewsNextRange(Session& session, FetchRecord& record);

// The page of the article whose message id (without angle brackets) is
// record.selector. 1 on success, also for a refused request (the page holds
// the refusal); 0 with error 17, 21 or 23 (also after 20, as for the
// overview).
int NewsArticle(Session& session, FetchRecord& record);

}  // namespace trovel
