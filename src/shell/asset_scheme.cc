/*
 * Answers requests for the application's own scheme from an asset table. Registration gives WebKit
 * the serve callback and a bare pointer to the table. For each request, serve checks the origin,
 * maps the path to an asset and decompresses it, and respond wraps the bytes in a stream with a
 * status and headers. A foreign origin, an unknown path and an asset that does not decompress end
 * in the same 404.
 */
#include "shell/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "shell/context.h"

namespace sk {
namespace {

void respond(WebKitURISchemeRequest* request, int status, const char* reason,
             std::string_view media_type, std::string body) {
  // The body moves to the heap because WebKit may read the stream after this function has
  // returned. The GBytes points into that string without copying it; its free function receives
  // `owned`, not the byte pointer, and deletes the string with the last reference.
  auto* owned = new std::string(std::move(body));
  gint64 size = static_cast<gint64>(owned->size());
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream keeps its own reference to the bytes.
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, std::string(media_type).c_str());
  // The media type also goes into the header set: setting the headers replaces the type set
  // above, and a worker script served without it fails to start.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", std::string(media_type).c_str());
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::string> body;
  std::string_view asset_path;
  if (uri && is_app_uri(uri)) {
    asset_path = asset_path_for_request(path ? path : "");
    body = asset_get(*assets, asset_path);
  }
  if (!body) {
    respond(request, 404, "Not Found", "text/plain; charset=utf-8", "Not Found");
    return;
  }
  // The type comes from the mapped path: "/" has no extension, while "/index.html" gives
  // text/html.
  respond(request, 200, "OK", media_type_for(asset_path), std::move(*body));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  // The cast only fits the table through gpointer; serve reads it as const again. No destroy
  // function is given, since the table is borrowed.
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve,
                                         const_cast<AssetTable*>(&assets), nullptr);
}

}  // namespace sk
