// Reference counting of elements and lexemes through the parse stack, the
// lexeme cache and element slots; the integer set.
#include <gtest/gtest.h>

#include "YaccTestHelpers.h"

namespace {

KsLexLexeme* NewLexeme(const char* text) { return new KsLexLexeme(text, std::strlen(text), 1, 0); }

TEST(KsYaccStack, CountsFollowTheHoldersAndTheLastReleaseFrees) {
  auto* e = new KsYaccStackElement;
  EXPECT_EQ(e->RefCount, 0);
  EXPECT_EQ(e->State, 0);
  EXPECT_EQ(e->Lexeme(), nullptr);
  {
    KsYaccStack stack;
    stack.Push(e);
    EXPECT_EQ(e->RefCount, 1);
    KsYaccElementRef slot(e);
    EXPECT_EQ(e->RefCount, 2);
    slot = slot;  // storing what the slot holds changes nothing
    EXPECT_EQ(e->RefCount, 2);
    // Destroying the stack gives its reference back and frees nothing that
    // is held elsewhere.
    {
      KsYaccStack other;
      other.Push(e);
      EXPECT_EQ(e->RefCount, 3);
    }
    EXPECT_EQ(e->RefCount, 2);
    EXPECT_EQ(KsYaccStackElement::LiveCount(), 1u);
  }
  // Stack and slot gone: that was the last reference.
  EXPECT_EQ(KsYaccStackElement::LiveCount(), 0u);

  auto* f = new KsYaccStackElement;
  f->AddRef();
  f->AddRef();
  EXPECT_FALSE(f->Release());
  EXPECT_TRUE(f->Release());
  delete f;
}

TEST(KsYaccStack, ElementLexemeSlotAndPops) {
  KsLexLexeme* l = NewLexeme("abc");
  {
    KsYaccStack stack;
    KsYaccElementRef e(new KsYaccStackElement);
    e->SetLexeme(l);
    EXPECT_EQ(l->RefCount, 1);
    e->SetLexeme(l);  // the lexeme it already holds: not freed, count unchanged
    EXPECT_EQ(l->RefCount, 1);
    EXPECT_STREQ(e->Lexeme()->Text, "abc");
    stack.Push(e.get());
    stack.Push(e.get());
    EXPECT_EQ(stack.Top(), e.get());
    stack.PopRelease();
    EXPECT_EQ(e->RefCount, 2);
    stack.PopRelease();
    ExpectKsCode([&] { stack.Top(); }, ksErrNoTop, "KsLifo0002e: No top, stack empty");
    ExpectKsCode([&] { stack.PopRelease(); }, ksErrNoTop);
    ExpectKsCode([&] { stack.Pop(); }, ksErrPopEmpty, "KsLifo0004e: Cannot pop empty stack");
    // Growing past 32 items keeps every element.
    for (int i = 0; i < 40; ++i) stack.Push(e.get());
    EXPECT_EQ(stack.Capacity(), 64);
    EXPECT_EQ(e->RefCount, 41);
    EXPECT_EQ(stack.Item(39), e.get());
  }
  // The element's release gave the lexeme's last reference back.
  EXPECT_EQ(KsLexLexeme::LiveCount(), 0u);
}

// What a reduction does to the stack: pop several at once, freeing what
// only the stack held and keeping what is held elsewhere.
TEST(KsYaccStack, PopReleaseOfSeveralGivesTheUncoveredTop) {
  KsYaccStack stack;
  KsYaccElementRef bottom(new KsYaccStackElement), kept(new KsYaccStackElement);
  stack.Push(bottom.get());
  stack.Push(kept.get());
  auto* shifted = new KsYaccStackElement;
  KsLexemeRef lexeme(NewLexeme("x"));
  shifted->SetLexeme(std::move(lexeme));  // takes the holder's reference over
  EXPECT_FALSE(lexeme);
  EXPECT_EQ(shifted->Lexeme()->RefCount, 1);
  stack.Push(shifted);
  EXPECT_EQ(KsYaccStackElement::LiveCount(), 3u);

  EXPECT_EQ(stack.PopRelease(2), bottom.get());
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_EQ(stack.Top(), bottom.get());
  EXPECT_EQ(KsYaccStackElement::LiveCount(), 2u);  // the shifted element went, with its lexeme
  EXPECT_EQ(KsLexLexeme::LiveCount(), 0u);
  EXPECT_EQ(kept->RefCount, 1);
  EXPECT_EQ(stack.PopRelease(0), bottom.get());
  EXPECT_EQ(bottom->RefCount, 2);
}

TEST(KsYaccLexemeCache, FirstInFirstOutWithOneReferenceEach) {
  KsYaccLexemeCache cache;
  EXPECT_FALSE(cache.PopFront());
  EXPECT_EQ(cache.Get(0), nullptr);
  KsLexLexeme* a = NewLexeme("a");
  KsLexLexeme* b = NewLexeme("b");
  cache.Append(a);
  cache.Append(b);
  EXPECT_EQ(a->RefCount, 1);
  EXPECT_EQ(cache.Get(0), a);
  EXPECT_EQ(cache.Get(1), b);
  EXPECT_EQ(cache.Get(2), nullptr);  // index equal to the count
  EXPECT_EQ(cache.Get(KsYaccLexemeCache::NoIndex), nullptr);
  EXPECT_EQ(cache.Get(-1), nullptr);
  {
    KsLexemeRef front = cache.PopFront();
    EXPECT_EQ(front.get(), a);
    EXPECT_EQ(a->RefCount, 1);  // the cache's reference moved to the caller
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Get(0), b);
  }
  EXPECT_EQ(KsLexLexeme::LiveCount(), 1u);  // a freed with its last holder; b still cached
}

TEST(KsSetOfLongint, AddsOnceAndGrowsByItsStep) {
  KsSetOfLongint set(16, 16);
  EXPECT_TRUE(set.Add(-1));
  EXPECT_FALSE(set.Add(-1));
  for (int32_t v = 100; v < 115; ++v) EXPECT_TRUE(set.Add(v));
  EXPECT_EQ(set.Count(), 16);
  EXPECT_EQ(set.Capacity(), 16);
  EXPECT_TRUE(set.Add(7));  // the 17th distinct value
  EXPECT_EQ(set.Capacity(), 32);
  EXPECT_EQ(set.Count(), 17);
  for (int32_t v : {-1, 100, 114, 7}) EXPECT_TRUE(set.Contains(v)) << v;
  for (int32_t v : {0, 99, 115, -2}) EXPECT_FALSE(set.Contains(v)) << v;
  EXPECT_EQ(set.Item(0), -1);
  EXPECT_EQ(set.Item(16), 7);
}

}  // namespace
