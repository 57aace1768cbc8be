#include "stack_index_search.hpp"

namespace brenlow::detail {

// The search as the queries call it: counting nothing.
template StackIndex::Stop StackIndex::invertByBlocks(std::size_t, std::uint64_t,
                                                     NoCount) const noexcept;

}  // namespace brenlow::detail
