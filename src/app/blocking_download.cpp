#include "app/blocking_download.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>
#include <utility>

namespace varnel {

std::unique_ptr<THTMLParser> makeParserInBackground(const ParserFactory& make) {
  std::unique_ptr<THTMLParser> parser;
  std::exception_ptr error;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      parser = make ? make() : std::make_unique<THTMLParser>();
    } catch (...) {
      error = std::current_exception();
    }
    // Queued, so the quit is delivered inside exec() even when the work ends before it starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  if (error) {
    std::rethrow_exception(error);
  }
  return parser;
}

ParserFactory backgroundParserFactory(ParserFactory make) {
  return [make = std::move(make)] { return makeParserInBackground(make); };
}

}  // namespace varnel
