/*
 * Checks the life of the global temporary texture pool: absent until created, empty when new,
 * replaced by a second create and gone after destroy. Each test destroys the pool it made, because
 * the first one expects to start without any.
 */
#include "Runtime/Rendering/TempRenderTexturePool.h"

#include <gtest/gtest.h>

TEST(TempRenderTexturePool, LivesFromCreateToDestroy)
{
    EXPECT_EQ(GetTemporaryTexturePool(), nullptr);
    DestroyTempRenderTexturePool(); // nothing to free
    CreateTempRenderTexturePool();
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->textures.empty());
    EXPECT_EQ(pool->textureCount, 0);
    EXPECT_TRUE(pool->descriptions.empty());
    EXPECT_EQ(pool->frame, 0);
    EXPECT_EQ(pool->lentOut, 0);
    // Entries left in the record are freed with it (the sanitizer build sees a leak).
    pool->textures.push_back(PooledRenderTexture{-12, 3});
    pool->descriptions[7] = 1;
    DestroyTempRenderTexturePool();
    EXPECT_EQ(GetTemporaryTexturePool(), nullptr);
}

TEST(TempRenderTexturePool, SecondCreateReplacesTheRecord)
{
    CreateTempRenderTexturePool();
    // Marks the first record: if the second create kept it, the frame would read 5 below.
    GetTemporaryTexturePool()->frame = 5;
    CreateTempRenderTexturePool();
    ASSERT_NE(GetTemporaryTexturePool(), nullptr);
    EXPECT_EQ(GetTemporaryTexturePool()->frame, 0);
    DestroyTempRenderTexturePool();
}
