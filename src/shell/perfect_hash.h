#pragma once
// The perfect hash behind the embedded asset table: hash and displace.
//
// A key is hashed with the table's 64-bit hash key into three 32-bit values
// g, f1 and f2. g picks a bucket's displacement pair (d1, d2), and the key's
// entry is (d2 + f1 * d1 + f2) mod n, computed in 32-bit arithmetic. The build
// tool searches a hash key and one pair per bucket under which every key gets
// an entry of its own; a look-up then costs one hash and one key comparison.
// With a single entry the pair (0, 0) serves every key.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace sorn::shell::perfect_hash {

using Displacement = std::pair<std::uint32_t, std::uint32_t>;

struct Hashes {
  std::uint32_t g = 0;
  std::uint32_t f1 = 0;
  std::uint32_t f2 = 0;
};

// The splitmix64 finaliser: spreads every input bit over the whole result.
constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

// FNV-1a over the key, started from the offset basis mixed with the hash key,
// then finalised twice for the three values.
constexpr Hashes hash(std::string_view key, std::uint64_t hash_key) {
  std::uint64_t h = 0xcbf29ce484222325ull ^ mix(hash_key);
  for (unsigned char byte : key) {
    h ^= byte;
    h *= 0x100000001b3ull;
  }
  const std::uint64_t first = mix(h);
  const std::uint64_t second = mix(h ^ 0x9e3779b97f4a7c15ull);
  return {static_cast<std::uint32_t>(first >> 32), static_cast<std::uint32_t>(first),
          static_cast<std::uint32_t>(second)};
}

constexpr std::size_t bucket_of(const Hashes& h, std::size_t bucket_count) {
  return h.g % bucket_count;
}

constexpr std::size_t slot_of(const Hashes& h, Displacement d, std::size_t entry_count) {
  const std::uint32_t mixed = d.second + h.f1 * d.first + h.f2;
  return mixed % entry_count;
}

struct Layout {
  std::uint64_t hash_key = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> key_at_slot;  // which key's entry goes into each slot
};

// Searches a layout for `keys`; answers nothing when two keys are equal or no
// hash key of the tried sequence works. The hash keys come from a fixed
// sequence, so the same keys always give the same table.
inline std::optional<Layout> build(std::span<const std::string_view> keys) {
  const std::size_t n = keys.size();
  if (n == 0) return Layout{};
  std::vector<std::string_view> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;

  constexpr std::size_t keys_per_bucket = 5;
  constexpr int hash_keys_to_try = 64;
  const std::size_t bucket_count = (n + keys_per_bucket - 1) / keys_per_bucket;
  constexpr std::size_t unused = static_cast<std::size_t>(-1);

  std::uint64_t sequence = 0;
  for (int attempt = 0; attempt < hash_keys_to_try; ++attempt) {
    sequence += 0x9e3779b97f4a7c15ull;
    Layout layout{mix(sequence), std::vector<Displacement>(bucket_count, {0, 0}),
                  std::vector<std::size_t>(n, unused)};

    std::vector<Hashes> hashes(n);
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i) {
      hashes[i] = hash(keys[i], layout.hash_key);
      buckets[bucket_of(hashes[i], bucket_count)].push_back(i);
    }
    std::vector<std::size_t> bucket_order(bucket_count);
    std::iota(bucket_order.begin(), bucket_order.end(), std::size_t{0});
    // The fullest buckets are placed first, while most slots are still free.
    std::stable_sort(bucket_order.begin(), bucket_order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    auto fits = [&](const std::vector<std::size_t>& members, Displacement d) {
      std::vector<std::size_t> taken;
      for (std::size_t key : members) {
        const std::size_t slot = slot_of(hashes[key], d, n);
        if (layout.key_at_slot[slot] != unused) return false;
        if (std::find(taken.begin(), taken.end(), slot) != taken.end()) return false;
        taken.push_back(slot);
      }
      return true;
    };
    auto place = [&](std::size_t b) {
      for (std::uint32_t d1 = 0; d1 < n; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n; ++d2) {
          if (!fits(buckets[b], {d1, d2})) continue;
          layout.displacements[b] = {d1, d2};
          for (std::size_t key : buckets[b]) layout.key_at_slot[slot_of(hashes[key], {d1, d2}, n)] = key;
          return true;
        }
      }
      return false;
    };
    if (std::all_of(bucket_order.begin(), bucket_order.end(), place)) return layout;
  }
  return std::nullopt;
}

}  // namespace sorn::shell::perfect_hash
