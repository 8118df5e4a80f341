// Nettle's SHA-256, for --fingerprint and the films' manifests, from its library loaded
// when first needed (render/on_demand_library.h): linked in, its processor-feature
// probe ran at every start of the programs.
#include <nettle/sha2.h>

#include "render/on_demand_library.h"

void nettle_sha256_init(sha256_ctx* ctx) {
  static const auto f = render::function_of<decltype(&nettle_sha256_init)>(render::nettle_library(), "nettle_sha256_init");
  f(ctx);
}
void nettle_sha256_update(sha256_ctx* ctx, size_t length, const uint8_t* data) {
  static const auto f = render::function_of<decltype(&nettle_sha256_update)>(render::nettle_library(), "nettle_sha256_update");
  f(ctx, length, data);
}
void nettle_sha256_digest(sha256_ctx* ctx, size_t length, uint8_t* digest) {
  static const auto f = render::function_of<decltype(&nettle_sha256_digest)>(render::nettle_library(), "nettle_sha256_digest");
  f(ctx, length, digest);
}
